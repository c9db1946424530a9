#pragma once

class COperateEqu;
class DbConnection;

// Loads the station list from table equ, numbering the stations 1 … n in the order of
// their stored numbers (ties in the order the rows were written).
//
// Every later change addresses a row by its station's number, so the stored numbers
// must be 1 … n. A table whose numbers are not (gaps or repeats, left by another
// program or an interrupted change) is put right at load, in one transaction: each
// equ row takes its station's number, the user elements (elepro) move with their
// station, and user elements of numbers that no station carries go to 0, which no
// station reads. The web copies are then rewritten from the station database.
class StationLoader
{
public:
    // Empties the list first. Failures show a message box captioned
    // "CMainFrame::InitEquInfo"; the stations read so far stay loaded.
    static bool Load(DbConnection& stationDb, COperateEqu& list);
};
