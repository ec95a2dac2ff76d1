#include "transfer/request_rules.h"

#include "settings/encoding.h"
#include "settings/text.h"

namespace vx {

std::string BuildRequestUrl(const std::string& base, const std::vector<std::string>& fields) {
    std::string query = "?";
    {
        FieldSepGuard sep(';');
        for (const std::string& line : fields) {
            std::string rest = line;
            std::string name;
            std::string value;
            SplitFirst(rest, name);
            SplitFirst(rest, value);
            if (!name.empty())
                query += name + "=" + value;
            query += "&";
        }
    }
    query.pop_back();
    return base + query;
}

std::string NormaliseLineBreaks(const std::string& body) {
    return JoinLines(SplitLines(body.substr(0, body.find('\0')))); // a NUL ends the text
}

std::string RefererOf(const std::string& url) {
    if (url.size() < 8)
        return url;
    const std::size_t slash = url.find('/', 7);
    return slash == std::string::npos ? url : url.substr(0, slash + 1);
}

std::string UrlForWire(const std::string& url) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    // Field values came from Windows-1252 files and replies; the server's scripts look them
    // up in that code page, so they go back in it.
    for (const char ch : Utf8ToWindows1252(url)) {
        const auto c = static_cast<unsigned char>(ch);
        // '#' would end the request at a fragment and cut a field value there.
        if (c <= 0x20 || c >= 0x7F || c == '#') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace vx
