#pragma once

#include <filesystem>
#include <string>

// A dBase III table opened for reading. Values are the field's bytes as the
// table stores them (the ERP writes ISO-8859-1), with leading and trailing
// blanks removed; callers convert them. Records carrying the deletion mark
// read like all others.
//
// Errors of the table library are not printed; a file that is not a table
// simply does not open. One object is used by one thread at a time; objects
// on different threads are independent.
class TDbfTable
{
public:
    explicit TDbfTable(const std::filesystem::path& file);
    ~TDbfTable();
    TDbfTable(const TDbfTable&) = delete;
    TDbfTable& operator=(const TDbfTable&) = delete;

    bool IsOpen() const { return FHandle != nullptr; }
    // Why the file did not open as a table ("keine lesbare dBase-Tabelle:
    // die Datei hat nur 10 Bytes, ..."); empty for an open one.
    const std::string& OpenError() const { return FOpenError; }
    // The record count of the table header, at most the records the file
    // holds after the header.
    int RecordCount() const;
    // What is wrong with an open table whose header claims more records than
    // the file holds ("der Kopf nennt 100 Datensätze, die Datei enthält 8");
    // empty for a complete one. Only the records it holds are read.
    std::string Damage() const;
    // The field of that name without regard to letter case, or -1.
    int FieldIndex(const char* name) const;
    // The field's value; a missing field (-1) reads as the empty text. False
    // when the record cannot be read: the file ends before the record the
    // header promises.
    bool Read(int record, int field, std::string& value) const;
    bool IsDeleted(int record) const;

private:
    // The table library's handle (its handle type is an unnamed struct).
    void* FHandle = nullptr;
    int FRecordLimit = 0;
    unsigned long long FClaimed = 0; // the header's record count
    std::string FOpenError;
};
