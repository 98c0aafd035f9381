// platform/WebPages.h — opening a web page, and escaping text for an address. In a window the page
// opens in the system's browser; headless (or under an off-screen video driver, as in tests) one JSON
// line {"open_url":"…"} is written to the output instead, so scripts can check what would open.
// Only http and https addresses are opened: anything else is refused with a message.
#pragma once
#include <ostream>
#include <string>
#include <string_view>

namespace lanehop {

class WebPages {
public:
    enum class Mode { Auto, Print, Browser };
    static inline Mode mode = Mode::Auto;  // Auto: the browser when a real display is up

    // True when the address was opened (or printed); false, with a message, when refused.
    static bool Open(std::string_view url);
    // Where headless opens go (standard output unless the app says otherwise); null restores it.
    static void SetOutput(std::ostream* out);

    // An absolute http or https address with a host, written only in characters an address may
    // hold (so text must be escaped first), with no user name before the host. reason says why not.
    static bool IsOpenable(std::string_view url, std::string* reason = nullptr);

    // Percent-encoding (RFC 3986): A-Z a-z 0-9 - . _ ~ kept, every other byte of the UTF-8 text as %XX.
    static std::string Escape(std::string_view text);
};

}  // namespace lanehop
