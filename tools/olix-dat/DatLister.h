#pragma once
// Lists the records of a ".dat" file: offset, type and subtype, total length and the record's main
// fields, one line each, and then how the file ends: after its last whole record, inside a partial
// record, or at a header that cannot frame a record.
#include <cstdio>
#include <istream>

struct DatListing {
    unsigned records = 0;
    bool whole = false; // the length chain ended exactly at the end of the file
};

DatListing ListDatRecords(std::istream& in, std::FILE* out);
