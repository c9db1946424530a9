#pragma once

#include <QString>

class CoverPage;
class ProgramFolder;

// FengMian.ini: the cover's values, section "FM", keys txt0 ... txt20. The file
// is read as GBK or UTF-8 and written in GBK, the code page of the programs that
// share it.
namespace CoverIni {

// <program folder>/Tools/baobiao/FengMian.ini
QString Path(const ProgramFolder& folder);

// Every key with a text replaces its item's value; missing or empty keys leave
// the value as it is.
void LoadItems(const QString& path, CoverPage& page);

// Writes one item, making a read-only file writable first. False, with the
// reason, when the file cannot be written (it stays as it was) or the text
// cannot be stored (a line break, a character without a GBK form).
bool SaveItem(const QString& path, const QString& value, int index, QString* error = nullptr);

} // namespace CoverIni
