#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace verdanix::disk {

/// The longest host name made from one Apple name, before a "~N" or ".axl" is added.
inline constexpr std::size_t kLongestHostName = 200;

/// The name a file gets on the host: letters, digits, blanks and
///   ! # $ & ' ( ) + , - . ; = @ [ ] ^ _ ` { } ~
/// stay as they are; every other byte (control bytes, bytes from 127 up, / \ : * ? " < > |
/// and % itself) becomes % and its two hex digits, and so does a blank or dot at the
/// start or the end. A name whose part before the first dot is a device name (CON, PRN,
/// AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$, CLOCK$, case ignored) has its first
/// letter written so too; an empty name becomes "%20". At most kLongestHostName bytes.
std::string host_name(std::string_view apple_name);

/// The host names of a volume's files in catalog order: host_name() of each, and where
/// one is already given (case ignored), "~2", "~3" ... after it, the first that is no
/// other file's name.
std::vector<std::string> unique_host_names(const std::vector<std::string>& apple_names);

}  // namespace verdanix::disk
