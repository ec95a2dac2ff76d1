#pragma once
// Pure rules of the transfer window: request URLs, reply line ends, the Referer of a download.
#include <string>
#include <vector>

namespace vx {

// base + "?" + "name=value" pairs joined by "&", one per field line "name;value". No encoding:
// names and values go in exactly as written. A line without ";" gives "name="; a line with an
// empty name gives an empty pair; a second ";" ends the value. No lines: the base unchanged.
std::string BuildRequestUrl(const std::string& base, const std::vector<std::string>& fields);

// Splits at CR LF, lone CR and lone LF (a NUL ends the text) and joins the lines with CR LF
// after every line. "" stays ""; a text that ends with a break gains no empty line.
std::string NormaliseLineBreaks(const std::string& body);

// The URL cut after its host: up to and including the first "/" found from the 8th character
// on, or the whole URL without one. For "https://" the second slash of the scheme is found.
std::string RefererOf(const std::string& url);

// The URL as it goes out on the wire: its text in Windows-1252 bytes; blanks become %20 and
// other control or non-ASCII bytes and '#' are percent-encoded ("Ü" as "%DC"), so no byte can
// end the request line or cut a field value; everything else stays as written.
std::string UrlForWire(const std::string& url);

} // namespace vx
