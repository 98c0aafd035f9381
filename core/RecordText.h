// core/RecordText.h — the colon-terminated number lists that items and perks are stored as.
#pragma once
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace lanehop {

// A piece of a stored record: empty reads -1 (as the game has always read it); otherwise an
// optional sign and decimal digits that fit in 64 bits. False for anything else.
inline bool ParseRecordPiece(std::string_view piece, std::int64_t& out) {
    if (piece.empty()) return out = -1, true;
    if (piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '+') return false;
    auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), out);
    return ec == std::errc() && end == piece.data() + piece.size();
}

// Splits off the next piece up to a colon. Returns false when the text is used up.
inline bool NextRecordPiece(std::string_view& rest, bool& more, std::string_view& piece) {
    if (!more) return false;
    auto colon = rest.find(':');
    if (colon == std::string_view::npos) {
        piece = rest;
        rest = {};
        more = false;
    } else {
        piece = rest.substr(0, colon);
        rest.remove_prefix(colon + 1);
    }
    return true;
}

template <typename Record>
std::string RecordText(const Record& r) {
    std::string out;
    out.reserve(r.size() * 6);
    char buf[24];
    for (auto v : r) {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, end);
        out.push_back(':');
    }
    return out;
}

}  // namespace lanehop
