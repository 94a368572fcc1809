#pragma once
// The checksum file that lies beside a project file: "NAME.spr.sha256", in the text format
// of sha256sum, so that `sha256sum -c NAME.spr.sha256` in the project's directory checks the
// parts. One line per part, in joining order: 64 lowercase hexadecimal digits, two spaces,
// the part's file name, LF.

#include "EngineTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Reading a checksum file stops at this size: anything larger is not one of ours.
constexpr std::int64_t MaxChecksumFileSize = 1 << 20;

// The checksum file of a project: ProjectFileName with ".sha256" appended.
std::string ChecksumFileName(const std::string& ProjectFileName);

// The bytes of the checksum file for the parts PartNames (full paths or names; only the
// name after the last "/" is written) and their Digests, in the same order. Raises
// EEngineError when the counts differ, a digest is not 64 hexadecimal digits, or a name is
// empty or holds a control byte or "\" (sha256sum would write such a name escaped).
std::string FormatChecksumFile(const TFileNameList& PartNames,
                               const std::vector<std::string>& Digests);

enum class TChecksumState {
    Absent,     // no checksum file: a project made without one
    Unreadable, // the file is there but cannot be read, or is not a regular file
    Malformed,  // read, but not a checksum file of exactly this project's parts
    Present,    // Digests holds one digest per part
};

struct TPartChecksums {
    TChecksumState State = TChecksumState::Absent;
    // When Present: the digest of each part, in the order of the part names given,
    // 64 lowercase hexadecimal digits.
    std::vector<std::string> Digests;
    // When Unreadable or Malformed: what is wrong, "path: reason".
    std::string Reason;
    // When Present: the digest of recovery file n + 1 (RecoveryFileName) at n, for the
    // recovery files the file lists; empty for the others.
    std::vector<std::string> RecoveryDigests;
};

// Reads the checksum file of a project. Never raises for what it finds on disk: each part of
// PartNames (full paths; compared by the name after the last "/") must be named by exactly one
// line, and every other line must name a recovery file of the project (RecoveryFileName of
// ChecksumFileName without ".sha256", at most once each), else the file is Malformed. Lines end
// with LF or CR LF (the last may lack it); the separator is two spaces, or " *" as sha256sum writes
// it in binary mode; hex digits of either case are accepted. A file larger than MaxChecksumFileSize
// is Malformed. A FIFO or device is refused without blocking (Unreadable). Nothing on disk is
// changed.
TPartChecksums ReadChecksumFile(const std::string& ChecksumFileName,
                                const TFileNameList& PartNames);

// Why the checksum file File cannot be used, as read into Checksums: "файл контрольных сумм
// File не читается: reason" (Unreadable) or "файл контрольных сумм File испорчен: reason"
// (Malformed); empty when it is Absent or Present.
std::string ChecksumFileProblem(const TPartChecksums& Checksums, const std::string& File);

// What is said when parts cannot be checked for Problem (a ChecksumFileProblem text):
// "Проверить части нельзя: " + Problem.
std::string UncheckablePartsText(const std::string& Problem);

// The same rules applied to the bytes of a checksum file; Path only names it in Reason.
TPartChecksums ParseChecksumFile(const std::string& Bytes, const TFileNameList& PartNames,
                                 const std::string& Path);
