// story/PagedTextTable.h — a paged text table: rows of a text and an integer (a speaker, a group id or
// a font size), compiled from story/texts/ into constant arrays. Texts hold real line breaks and
// rich-text colour tags; the rows of one group are consecutive.
#pragma once

namespace lanehop {

struct PagedTextRow {
    const char* text;
    int value;
};

class PagedTextTable {
public:
    constexpr PagedTextTable(const char* name, const PagedTextRow* rows, int count)
        : name_(name), rows_(rows), count_(count) {}
    template <int N>
    constexpr PagedTextTable(const char* name, const PagedTextRow (&rows)[N])
        : PagedTextTable(name, rows, N) {}

    const char* name() const { return name_; }
    int rows() const { return count_; }
    bool InRange(int row) const { return row >= 0 && row < count_; }
    // Outside the table: "" and -1, so a reader past the last page finds nothing rather than garbage.
    const char* Text(int row) const { return InRange(row) ? rows_[row].text : ""; }
    int Value(int row) const { return InRange(row) ? rows_[row].value : -1; }

private:
    const char* name_;
    const PagedTextRow* rows_;
    int count_;
};

}  // namespace lanehop
