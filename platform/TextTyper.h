// platform/TextTyper.h — letter-by-letter reveal of a rich text. Letters are UTF-8 code points of the
// visible text; tags (<color=#rrggbb>…</color>, <b>, <i>, <size=n>) are never shown half, and every
// prefix closes the tags it opened, so a label never draws a broken tag or leaks a colour.
#pragma once
#include <string>
#include <string_view>

namespace lanehop {

// Number of visible letters of a rich text (tags not counted, "\n" counted).
int TypingLetterCount(std::string_view richText);

// The first letters visible letters of richText, with the tags open at that point closed, written
// into out (its capacity is reused, so a typing label does not allocate once warmed up).
// letters <= 0 gives ""; letters >= the count gives the whole text, made well formed.
void TypingPrefix(std::string_view richText, int letters, std::string& out);

}  // namespace lanehop
