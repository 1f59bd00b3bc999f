#include "translate/translation_run.h"

#include <new>

#include "basic/applesoft/listing.h"
#include "files/failure_words.h"
#include "files/name_rules.h"

namespace verdanix {
namespace {

constexpr int kBannerWidth = 80;
constexpr std::string_view kTitleText = "Verdanix - Version 1.0";
constexpr std::string_view kNoticeText =
    "Turns tokenised APPLE ][ BASIC programs into text listings";
constexpr std::string_view kPromptText = "APPLE ][ BASIC file to translate: ";
constexpr int kPagingRow = 22;

// The names and size the progress header shows, the same on every page.
struct Header {
  const ByteText& input_name;
  const ByteText& listing_name;
  std::size_t data_length;
};

void show_banner(Console& console) {
  for (std::string_view text : {kTitleText, kNoticeText}) {
    console.print_item(center_text(text, kBannerWidth));
    console.end_line();
  }
}

// From the command line, or else from the prompt under an empty row.
ByteText obtain_input_name(Console& console) {
  ByteText name = console.command_argument();
  if (!name.empty()) {
    return name;
  }
  console.end_line();
  return console.ask(kPromptText);
}

void show_header(Console& console, const Header& header) {
  console.print_item("Processing ");
  console.print_number(static_cast<long>(header.data_length));
  console.print_item(" bytes from ");
  console.print_item(header.input_name);
  console.print_item(" to ");
  console.print_item(header.listing_name);
  console.end_line();
}

// Each line reaches the screen before the file, and the file before the next is decoded.
void list_program(const RunServices& services, const ProgramImage& image, const Header& header) {
  for_each_listing_line(image.view(), [&](ListingLine line) {
    if (services.console.row() > kPagingRow) {
      services.console.clear();
      show_header(services.console, header);
    }
    services.console.print_item(line);
    services.console.end_line();
    services.files.write_line(line);
  });
}

// `names` learns each file's name as soon as it is known, for a failure's words.
[[noreturn]] void translate(const RunServices& services, RunNames& names) {
  Console& console = services.console;
  console.clear();
  show_banner(console);
  const ByteText input_name = obtain_input_name(console);
  if (input_name.empty()) {
    end_program(services, exit_status::kEmptyReply);
  }
  names.input = std::string(input_name.view());
  const ByteText listing_name = derive_listing_name(input_name);
  names.listing = std::string(listing_name.view());
  if (!services.files.exists(input_name)) {
    console.print_item(input_name);
    console.print_item(" not found");
    console.end_line();
    end_program(services, exit_status::kNotFound);
  }
  services.files.open_input(input_name);
  services.files.open_output(listing_name);
  const ProgramImage image = services.files.read_input(kReadLimit);
  const Header header{input_name, listing_name, image.length()};
  show_header(console, header);
  list_program(services, image, header);
  services.files.close_all();
  console.tone();
  console.end_line();
  console.print_item("DONE");
  console.end_line();
  services.process.tell_at_exit(length_word_note(image.view(), names));
  end_program(services, exit_status::kDone);
}

}  // namespace

void run_translation(const RunServices& services) {
  // The one place a failure is caught: it is reported and the program ends.
  RunNames names;
  try {
    translate(services, names);
  } catch (const Failure& failure) {
    services.process.tell_at_exit(failure_words(failure, names));
    report_failure(services, failure);
  } catch (const std::bad_alloc&) {
    report_failure(services, Failure{failure::kOutOfMemory, place::kNone});
  }
}

ByteText center_text(const ByteText& text, int width) {
  const long room = width - static_cast<long>(text.length());
  // Round room / 2 to the nearest whole number, an exact half to the even neighbour.
  long blanks = room / 2;
  if (room % 2 != 0 && blanks % 2 != 0) {
    blanks += room > 0 ? 1 : -1;
  }
  if (blanks < 0) {
    fail(failure::kTooLong, place::kCenterText);
  }
  ByteText centred(std::string(static_cast<std::size_t>(blanks), ' '));
  centred.append(text.view(), place::kCenterText);
  return centred;
}

ByteText derive_listing_name(const ByteText& input_name) {
  ByteText listing_name(listing_stem(input_name.view()));
  listing_name.append(kListingExtension, place::kListingName);
  return listing_name;
}

}  // namespace verdanix
