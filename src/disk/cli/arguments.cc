#include "disk/cli/arguments.h"

#include <utility>

#include "common/ascii.h"
#include "common/shown_text.h"
#include "disk/cli/disk_export.h"

namespace verdanix::disk {
namespace {

constexpr std::string_view kUsage =
    "Usage: verdanix-disk COMMAND IMAGE... [OPTION...]\n"
    "Reads the Applesoft and Integer BASIC programs on Apple II disk images (DOS 3.3,\n"
    "DOS 3.2 or ProDOS; .dsk .do .po .d13 .hdv .2mg .nib .woz, and gzip of them);\n"
    "- reads standard input.\n"
    "\n"
    "  catalog IMAGE... [--json]             the volume and every file on it\n"
    "  extract IMAGE... [-o DIR] [-n NAME]   each (or each named) program written to DIR\n"
    "          [--all] [--text]              every file as stored (NAME#TTAAAA); text as .txt\n"
    "          [--disks]                     each disk in an archive back as a disk image file\n"
    "  list IMAGE NAME [--lf] [--lossless]   that program's listing on standard output\n"
    "  translate IMAGE... [-o DIR] [-n NAME] each listing written to DIR as NAME.axl\n"
    "                                        (Integer BASIC: NAME.ixl)\n"
    "          [--lossless]                  (or as NAME.lossless.axl, every byte kept)\n"
    "  find IMAGE... -n NAME [--json]        the place of each file named (or matched)\n"
    "  tokenise TEXT                         the program image of a listing or typed lines,\n"
    "                                        on standard output\n"
    "  new IMAGE --dos33 [--volume N]        a blank 140 KB DOS 3.3 data disk\n"
    "  new IMAGE --prodos NAME               a blank 140 KB ProDOS volume\n"
    "          [--boot-from MASTER]          with MASTER's boot code and system files\n"
    "  put IMAGE FILE... [--replace] [--as NAME]  programs (or text) onto a raw or 2IMG image\n"
    "          [--fix-map] [--force]         a map of free space rebuilt; a locked file replaced,\n"
    "                                        or what the old file held dropped\n"
    "\n"
    "  -o DIR            the folder to write to, made if missing (default: the current one)\n"
    "                    (an option's value may also follow it as -oDIR or --name=NAME)\n"
    "  -n, --name NAME   a program name or pattern (* and ?), again for more\n"
    "  -q, --quiet       only problems and the summary (catalog, extract, list, translate)\n"
    "  -v, --verbose     also each folder passed by (hidden, or the output folder)\n"
    "  --json            the catalog as JSON\n"
    "  --lf              list with LF line ends (default CR LF, as the listing file)\n"
    "  --lossless        the listing keeps every byte: what it would drop or change is\n"
    "                    an escape, a control byte as its Control Picture (U+2401 on),\n"
    "                    any other as two hex digits between U+27E6 and U+27E7\n"
    "  -h, --help        this text;  --version  the version\n"
    "\n"
    "Names match ignoring case; a ProDOS name may be a path (DIR/NAME).\n"
    "Exit status: 0 all done, 1 a file missing or unreadable, 2 usage or unreadable image.\n";

std::optional<Command> command_named(std::string_view word) {
  if (word == "catalog") {
    return Command::catalog;
  }
  if (word == "extract") {
    return Command::extract;
  }
  if (word == "list") {
    return Command::list;
  }
  if (word == "translate") {
    return Command::translate;
  }
  if (word == "tokenise" || word == "tokenize") {
    return Command::tokenise;
  }
  if (word == "new") {
    return Command::create;
  }
  if (word == "put") {
    return Command::put;
  }
  if (word == "find") {
    return Command::find;
  }
  return std::nullopt;
}

// The words of a command line sorted: options with their values, and the positional rest.
struct Words {
  std::vector<std::string> positional;
  std::vector<std::string> options;  ///< each option, its value (if any) after it
};

bool takes_value(std::string_view option) {
  return option == "-o" || option == "-n" || option == "--name" || option == "--volume" ||
         option == "--prodos" || option == "--as" || option == "--boot-from";
}

// A DOS 3.3 volume number: 1 to 254.
bool volume_number_of(const std::string& word, int& number) {
  if (word.empty() || word.size() > 3 ||
      word.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  number = std::stoi(word);
  return number >= 1 && number <= 254;
}

std::string needs_value(const std::string& option) {
  return option == "-o" ? "-o needs a folder" : option + " needs a NAME";
}

// An option written with its value in the same word, as GNU tools take it: --name=HELLO,
// -oDIR or -o=DIR; none for a word without one.
std::optional<std::pair<std::string, std::string>> joined_value(const std::string& word) {
  if (word.starts_with("--")) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos) {
      return std::nullopt;
    }
    return std::pair{word.substr(0, equals), word.substr(equals + 1)};
  }
  const std::string option = word.substr(0, 2);
  if (word.size() <= 2 || !takes_value(option)) {
    return std::nullopt;
  }
  return std::pair{option, word.substr(word[2] == '=' ? 3 : 2)};
}

std::optional<Words> sort_words(const std::vector<std::string>& arguments, std::string& error) {
  Words words;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options_end || word.empty() || word[0] != '-' || word == kStandardInput) {
      words.positional.push_back(word);
    } else if (word == "--") {
      options_end = true;
    } else if (const std::optional<std::pair<std::string, std::string>> joined =
                   joined_value(word)) {
      if (!takes_value(joined->first) || joined->second.empty()) {
        error = takes_value(joined->first) ? needs_value(joined->first)
                                           : joined->first + " takes no value";
        return std::nullopt;
      }
      words.options.push_back(joined->first);
      words.options.push_back(joined->second);
    } else if (takes_value(word)) {
      if (i + 1 == arguments.size()) {
        error = needs_value(word);
        return std::nullopt;
      }
      words.options.push_back(word);
      words.options.push_back(arguments[++i]);
    } else {
      words.options.push_back(word);
    }
  }
  return words;
}

// Each option checked against the command it is given to.
bool apply_options(const std::vector<std::string>& options, std::string_view command_word,
                   Request& request, std::string& error) {
  const Command command = request.command;
  const bool writes = command == Command::extract || command == Command::translate;
  const bool reads_images =
      writes || command == Command::catalog || command == Command::list || command == Command::find;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::string& option = options[i];
    if (option == "-o" && writes) {
      request.directory = options[++i];
    } else if ((option == "-n" || option == "--name") && command != Command::catalog) {
      request.names.push_back(options[++i]);
    } else if ((option == "-q" || option == "--quiet") && reads_images) {
      request.verbosity = -1;
    } else if ((option == "-v" || option == "--verbose") && reads_images) {
      request.verbosity = 1;
    } else if (option == "--json" && (command == Command::catalog || command == Command::find)) {
      request.json = true;
    } else if (option == "--lf" && command == Command::list) {
      request.line_feeds = true;
    } else if (option == "--all" && command == Command::extract) {
      request.all = true;
    } else if (option == "--text" && command == Command::extract) {
      request.text = true;
    } else if (option == "--disks" && command == Command::extract) {
      request.disks = true;
    } else if (option == "--lossless" &&
               (command == Command::list || command == Command::translate)) {
      request.lossless = true;
    } else if (option == "--force" && command == Command::put) {
      request.force = true;
    } else if (option == "--replace" && command == Command::put) {
      request.replace = true;
    } else if (option == "--fix-map" && command == Command::put) {
      request.fix_map = true;
    } else if (option == "--as" && command == Command::put) {
      request.as_name = options[++i];
    } else if (option == "--dos33" && command == Command::create) {
      request.file_system = "dos33";
    } else if (option == "--prodos" && command == Command::create) {
      request.file_system = "prodos";
      request.volume_name = options[++i];
    } else if (option == "--boot-from" && command == Command::create) {
      request.boot_from = options[++i];
    } else if (option == "--volume" && command == Command::create) {
      if (!volume_number_of(options[++i], request.volume_number)) {
        error = "--volume takes a DOS 3.3 volume number, 1 to 254";
        return false;
      }
    } else {
      error = "unknown option '" + shown(option) + "' for " + std::string(command_word);
      return false;
    }
  }
  return true;
}

// A word the user meant as a file though none is there: it ends as a disk image or an
// archive is named, or its folder part is a host path (it begins at the root or a dot
// folder, ends in a slash, or its first part is a folder here). A ProDOS path such as
// GAMES/HELLO stays a program name where no folder GAMES is.
bool looks_like_path(const std::string& word,
                     const std::function<bool(const std::string&)>& names_host_entry) {
  if (has_disk_image_ending(word) || has_archive_ending(word)) {
    return true;
  }
  const std::size_t slash = word.find_first_of("/\\");
  if (slash == std::string::npos) {
    return false;
  }
  return slash == 0 || word[0] == '.' || slash == word.size() - 1 ||
         names_host_entry(word.substr(0, slash));
}

// IMAGEs and, for 1.0's sake, program names among the positional words after the command.
void sort_positional(const std::vector<std::string>& positional,
                     const std::function<bool(const std::string&)>& names_host_entry,
                     Request& request, std::vector<std::string>& notes) {
  for (std::size_t i = 1; i < positional.size(); ++i) {
    const std::string& word = positional[i];
    const bool is_image =
        request.images.empty() || word == kStandardInput || request.command == Command::find ||
        (request.command != Command::list && request.command != Command::tokenise &&
         request.command != Command::create && request.command != Command::put &&
         (names_host_entry(word) || looks_like_path(word, names_host_entry)));
    if (is_image) {
      request.images.push_back(word);
      continue;
    }
    request.names.push_back(word);
    if (request.command != Command::list && request.command != Command::put) {
      // What was done first, then why.
      notes.push_back("'" + shown(word) +
                      "' taken as a program name: no file here has that name (-n " + shown(word) +
                      " says so)");
    }
  }
}

}  // namespace

std::string_view usage_text() {
  return kUsage;
}

bool is_pattern(std::string_view word) {
  return word.find_first_of("*?") != std::string_view::npos;
}

std::optional<Request> parse_arguments(
    const std::vector<std::string>& arguments,
    const std::function<bool(const std::string&)>& names_host_entry, std::string& error,
    std::vector<std::string>& notes) {
  const std::optional<Words> words = sort_words(arguments, error);
  if (!words) {
    return std::nullopt;
  }
  if (words->positional.empty()) {
    error = "no COMMAND given";
    return std::nullopt;
  }
  const std::string& command_word = words->positional[0];
  const std::optional<Command> command = command_named(command_word);
  if (!command) {
    error = "unknown command '" + shown(command_word) +
            "' (catalog, extract, list, translate, find, tokenise, new, put)";
    return std::nullopt;
  }
  Request request;
  request.command = *command;
  if (!apply_options(words->options, command_word, request, error)) {
    return std::nullopt;
  }
  sort_positional(words->positional, names_host_entry, request, notes);
  if (request.images.empty()) {
    error = "no IMAGE given";
    return std::nullopt;
  }
  if (request.command == Command::catalog && !request.names.empty()) {
    notes.clear();
    error = "catalog takes no NAME";
    return std::nullopt;
  }
  if (request.command == Command::tokenise &&
      (request.images.size() != 1 || !request.names.empty())) {
    notes.clear();
    error = "tokenise takes one TEXT";
    return std::nullopt;
  }
  if (request.command == Command::create &&
      (request.images.size() != 1 || !request.names.empty() || request.file_system.empty())) {
    notes.clear();
    error = "new takes one IMAGE and --dos33 or --prodos NAME";
    return std::nullopt;
  }
  if (request.command == Command::put && (request.images.size() != 1 || request.names.empty())) {
    notes.clear();
    error = "put takes an IMAGE and one or more FILEs";
    return std::nullopt;
  }
  if (request.command == Command::put && !request.as_name.empty() && request.names.size() != 1) {
    error = "--as names a single FILE";
    return std::nullopt;
  }
  if (request.command == Command::find && request.names.empty()) {
    error = "find takes -n NAME (a name or pattern), again for more";
    return std::nullopt;
  }
  if (request.command == Command::list && request.names.size() != 1) {
    error = "list takes one NAME";
    return std::nullopt;
  }
  return request;
}

}  // namespace verdanix::disk
