// String table files: the input is a table file's bytes.

#include "FuzzCheck.h"

#include "core/common/ResStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    const QList<ResStringRow> rows = ParseStringTable(bytes);
    // At most one row a line, and every row from a line that is not a comment.
    Require(rows.size() <= bytes.count('\n') + 1);
    for (const ResStringRow& row : rows) {
        Require(!row.chinese.contains(u'\t') || bytes.contains("\\t"));
        Require(!row.english.contains(u'\t') || bytes.contains("\\t"));
    }
    return 0;
}
