/*
 * Places finished files and writes record files with Win32 calls. placeNewFile flushes a temporary
 * file to the disk, then renames it to the first free name among path and its numbered forms,
 * never replacing a file. SyncedFile creates a new file and appends records, each flushed before
 * success is reported. length_ holds the size after the last whole record, and every failure goes
 * through fail(), which saves the system's error text and cuts the file back to that size.
 */
#include "SyncedFile.h"

#include "SystemText.h"
#include "Win32.h"

#include <algorithm>

namespace Fovix {

namespace {

HANDLE handleOf(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// Opens with no sharing only to flush; the flush's error code is kept across CloseHandle so that
// the caller's lastSystemError() reports the flush and not the close.
bool syncFile(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool synced = FlushFileBuffers(handle) != 0;
    const DWORD error = GetLastError();
    CloseHandle(handle);
    SetLastError(error);
    return synced;
}

}  // namespace

std::string lastSystemError() { return systemText(GetLastError()); }

bool placeNewFile(const std::string& temporary, const std::string& path, std::string& placed, std::string& error) {
    if (syncFile(temporary)) {
        // Number 1 is path itself and later numbers are numberedPath forms. A taken name moves on
        // to the next number, and any other error stops the search.
        for (int number = 1; number <= most_numbered_paths; ++number) {
            const std::string candidate = number == 1 ? path : numberedPath(path, number);
            // Without MOVEFILE_REPLACE_EXISTING a taken name is refused.
            if (MoveFileExA(temporary.c_str(), candidate.c_str(), MOVEFILE_WRITE_THROUGH)) {
                placed = candidate;
                return true;
            }
            const DWORD code = GetLastError();
            if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS)
                break;
        }
    }
    // The error text is read before DeleteFileA, which could change GetLastError. If every name
    // was taken, this is the text for a taken name.
    error = lastSystemError();
    DeleteFileA(temporary.c_str());
    return false;
}

SyncedFile::~SyncedFile() {
    if (handleOf(file_) != INVALID_HANDLE_VALUE)
        CloseHandle(handleOf(file_));
}

SyncedFile::Creation SyncedFile::create(const std::string& path) {
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle is stored even when invalid, so fail() skips the cut-back and the destructor
    // closes nothing.
    file_ = reinterpret_cast<std::intptr_t>(handle);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        fail();
        return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EXISTS : FAILED;
    }
    return CREATED;
}

bool SyncedFile::append(const std::string& bytes) {
    const HANDLE handle = handleOf(file_);
    LARGE_INTEGER end;
    end.QuadPart = length_;
    // Every append seeks to length_, so bytes left after a failed write are overwritten.
    if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN))
        return fail();
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // WriteFile takes a DWORD count, so writes are at most 1 << 30 bytes each. A write of 0
        // bytes counts as failure, which keeps the loop from spinning.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        if (!WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return fail();
        done += written;
    }
    if (!FlushFileBuffers(handle))
        return fail();
    // length_ grows only after the flush succeeds, so a failure at any step leaves the previous
    // record end.
    length_ += static_cast<long long>(done);
    return true;
}

bool SyncedFile::fail() {
    error_ = lastSystemError();
    const HANDLE handle = handleOf(file_);
    if (handle != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER end;
        end.QuadPart = length_;
        if (SetFilePointerEx(handle, end, nullptr, FILE_BEGIN))
            SetEndOfFile(handle);
    }
    return false;
}

}  // namespace Fovix
