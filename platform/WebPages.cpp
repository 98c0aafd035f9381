/*
 * Checks web addresses, percent-encodes text for them, and hands an accepted address to the system
 * browser or prints it as a JSON line. Open runs IsOpenable first, so neither way out sees a
 * refused address. The mode, and in Auto the state of SDL's video driver, picks between the two.
 */
#include "platform/WebPages.h"

#include <SDL.h>

#include <cstring>
#include <iostream>

#include "platform/Json.h"
#include "platform/Log.h"

namespace lanehop {

namespace {

// Borrowed, not owned: the stream must outlive its use here. Null means standard output.
std::ostream* g_out = nullptr;

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool Reserved(unsigned char c) {
    // strchr also finds the string's closing zero, so a zero byte has to be ruled out by hand.
    return std::strchr(":/?#[]@!$&'()*+,;=", c) != nullptr && c != 0;
}

bool IsHex(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only s is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool BrowserAvailable() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

}  // namespace

void WebPages::SetOutput(std::ostream* out) {
    g_out = out;
}

// A space (0x20) becomes %20, its high four bits giving the 2 and its low four the 0. Meant for
// one piece of an address: in a whole one it would encode the colon and slashes too, and a second
// pass turns % into %25.
std::string WebPages::Escape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

bool WebPages::IsOpenable(std::string_view url, std::string* reason) {
    auto no = [&](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    size_t schemeEnd = 0;
    if (StartsWithNoCase(url, "https://"))
        schemeEnd = 8;
    else if (StartsWithNoCase(url, "http://"))
        schemeEnd = 7;
    else
        return no("only http and https addresses are opened");
    for (size_t i = 0; i < url.size(); ++i) {
        auto c = static_cast<unsigned char>(url[i]);
        if (c == '%') {
            // Both digits must lie inside the text: in "a%2" the % is at 1, and 1 + 2 reaches the
            // size 3, so it is refused.
            if (i + 2 >= url.size() || !IsHex(static_cast<unsigned char>(url[i + 1])) ||
                !IsHex(static_cast<unsigned char>(url[i + 2])))
                return no("a % that is not followed by two hex digits");
            continue;
        }
        if (!Unreserved(c) && !Reserved(c))
            return no("a character an address may not hold (escape the text first)");
    }
    std::string_view rest = url.substr(schemeEnd);
    // Ends at the first slash, question mark or hash, or runs to the end: "host:8080/x" gives
    // "host:8080".
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty()) return no("no host");
    // "https://trusted.example@elsewhere.example" shows one site and opens another.
    if (authority.find('@') != std::string_view::npos) return no("a user name before the host");
    if (authority.front() == ':' || authority.front() == '.') return no("no host");
    return true;
}

bool WebPages::Open(std::string_view url) {
    std::string reason;
    if (!IsOpenable(url, &reason)) {
        // The address may be anything; show it escaped so the log line stays one readable line.
        LogWarn("web page not opened: {} ({})", reason, Escape(url.substr(0, 200)));
        return false;
    }
    bool browser = mode == Mode::Browser || (mode == Mode::Auto && BrowserAvailable());
    if (browser) {
        // SDL wants a zero-terminated string, which a string_view does not promise.
        std::string copy(url);
        if (SDL_OpenURL(copy.c_str()) != 0) {
            LogError("web page not opened: {}", SDL_GetError());
            return false;
        }
        return true;
    }
    std::ostream& out = g_out ? *g_out : std::cout;
    out << Json{{"open_url", std::string(url)}}.dump() << '\n';
    // Flushed at once so a script reading the output sees the line without waiting.
    out.flush();
    return true;
}

}  // namespace lanehop
