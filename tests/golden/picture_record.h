// The record of the pictures: one line per view of each windowed program, "program view hash", where
// the hash is taken over the view's pixels after its random colours are relabelled. The record pins
// the pictures with something other than the programs compared with themselves.
#pragma once

#include "support/image.h"

#include <cstdint>
#include <string>
#include <vector>

// Every pixel's label, row by row: a kept colour is its own 0xRRGGBB value; every other colour is
// 0x1000000 + k, k counting the other colours in the order they first appear. Two pictures get the
// same labels exactly when they are equal up to a one-to-one renaming of the colours not kept.
std::vector<std::uint32_t> relabelled(const Image &picture, const std::vector<Rgb> &kept);

// 64-bit FNV-1a over the labels (each as four bytes, lowest first), then the width and height.
std::uint64_t picture_hash(const Image &picture, const std::vector<Rgb> &kept);

struct RecordLine {
    std::string program;
    int view; // from 1
    std::uint64_t hash;
    bool operator==(const RecordLine &) const = default;
};

// "program view hash", the hash in sixteen hexadecimal digits.
std::string format_record_line(const RecordLine &line);

// The lines of a record file, comment lines (#) and empty lines skipped. False, with why, when the
// file cannot be read or a line is malformed.
bool read_record(const std::string &path, std::vector<RecordLine> &lines, std::string &error);

// The record file: a comment saying what it is and how to renew it, then the lines.
bool write_record(const std::string &path, const std::vector<RecordLine> &lines, std::string &error);
