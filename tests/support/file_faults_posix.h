#pragma once

// Faults of the C library's file calls, for one watched file, in the process
// that links file_faults_posix.cpp: it defines open, read, close and stat (and
// their 64-bit-offset forms) for the executable, which the plug-in it loads
// calls too, and passes every call on to the C library's own. Calls on any
// other file are passed on untouched.

#include <cstddef>
#include <filesystem>

namespace zqw::test::faults {

// The file whose calls are counted and made to fail from now on; the counts
// start again at 0, and no fault is armed.
void WatchFile(const std::filesystem::path& path);

// The next open of the watched file fails with `error`.
void FailNextOpen(int error);

// A read of the watched file fails with `error`: the next one, or the one
// after `readsFirst` reads that succeed.
void FailNextRead(int error, std::size_t readsFirst = 0);

// Reads of the watched file by the calling thread wait, from now on, until
// ReleaseHeldReads, as a read from a slow disk or a network share does.
void HoldReadsOfThisThread();

// Whether a thread waits in a held read.
bool ReadIsHeld();

// Lets the held reads go on, and holds no more.
void ReleaseHeldReads();

// How often the watched file was opened, and its status asked for by path,
// since WatchFile, and how many of its bytes were read.
std::size_t Opens();
std::size_t StatusChecks();
std::size_t BytesRead();

}  // namespace zqw::test::faults
