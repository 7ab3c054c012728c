#include "server/sqlite_log_buffer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "server/database.h"

namespace {

constexpr const char* VFS_NAME = "lantern-buffered-log";
// SQLite's unix layer writes less than 128 KiB per call: the buffer goes out
// in pieces of this size.
constexpr std::size_t BASE_WRITE_BYTES_MAX = 124 * 1024;

sqlite3_vfs* g_base = nullptr;  // SQLite's default VFS, which does the real work
sqlite3_vfs g_vfs;

// --- Files ---------------------------------------------------------------------------------------
// SQLite allocates g_vfs.szOsFile bytes per open file: our File first, then
// the base VFS's own file object, which every call is passed on to.

struct File {
  sqlite3_file self;  // first: SQLite hands back a pointer to it
  sqlite3_file* base;
  // The log's buffered writes: bytes [start, start + buffer.size()) of the file.
  std::vector<char> buffer;
  sqlite3_int64 start = 0;
  bool syncsDeferred = false;
};

constexpr std::size_t BaseFileOffset() {
  return (sizeof(File) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

File& Of(sqlite3_file* file) { return *reinterpret_cast<File*>(file); }
sqlite3_file* Base(sqlite3_file* file) { return Of(file).base; }

// Writes out the buffer. Whatever happens, it is empty afterwards: what
// could not be written belongs to a transaction that now fails.
int WriteBuffer(File& f) {
  int result = SQLITE_OK;
  for (std::size_t at = 0; at < f.buffer.size() && result == SQLITE_OK; at += BASE_WRITE_BYTES_MAX) {
    const std::size_t size = std::min(BASE_WRITE_BYTES_MAX, f.buffer.size() - at);
    result = f.base->pMethods->xWrite(f.base, f.buffer.data() + at, static_cast<int>(size),
                                      f.start + static_cast<sqlite3_int64>(at));
  }
  f.buffer.clear();
  return result;
}

// --- Passed on unchanged (the database file, journals, and the log's other calls) ----------------

int Close(sqlite3_file* file) {
  File& f = Of(file);
  const int result = f.base->pMethods ? f.base->pMethods->xClose(f.base) : SQLITE_OK;
  f.~File();
  return result;
}
int Read(sqlite3_file* file, void* to, int amount, sqlite3_int64 offset) {
  return Base(file)->pMethods->xRead(Base(file), to, amount, offset);
}
int Write(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset) {
  return Base(file)->pMethods->xWrite(Base(file), from, amount, offset);
}
int Truncate(sqlite3_file* file, sqlite3_int64 size) { return Base(file)->pMethods->xTruncate(Base(file), size); }
int Sync(sqlite3_file* file, int flags) { return Base(file)->pMethods->xSync(Base(file), flags); }
int FileSize(sqlite3_file* file, sqlite3_int64* size) { return Base(file)->pMethods->xFileSize(Base(file), size); }
int Lock(sqlite3_file* file, int level) { return Base(file)->pMethods->xLock(Base(file), level); }
int Unlock(sqlite3_file* file, int level) { return Base(file)->pMethods->xUnlock(Base(file), level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
  return Base(file)->pMethods->xCheckReservedLock(Base(file), out);
}
int FileControl(sqlite3_file* file, int op, void* arg) {
  return Base(file)->pMethods->xFileControl(Base(file), op, arg);
}
int SectorSize(sqlite3_file* file) { return Base(file)->pMethods->xSectorSize(Base(file)); }
int DeviceCharacteristics(sqlite3_file* file) { return Base(file)->pMethods->xDeviceCharacteristics(Base(file)); }
int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** to) {
  return Base(file)->pMethods->xShmMap(Base(file), page, size, extend, to);
}
int ShmLock(sqlite3_file* file, int offset, int n, int flags) {
  return Base(file)->pMethods->xShmLock(Base(file), offset, n, flags);
}
void ShmBarrier(sqlite3_file* file) { Base(file)->pMethods->xShmBarrier(Base(file)); }
int ShmUnmap(sqlite3_file* file, int deleteFlag) { return Base(file)->pMethods->xShmUnmap(Base(file), deleteFlag); }
int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** to) {
  return Base(file)->pMethods->xFetch(Base(file), offset, amount, to);
}
int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* at) {
  return Base(file)->pMethods->xUnfetch(Base(file), offset, at);
}

// In the order of sqlite3_io_methods, version 3.
const sqlite3_io_methods PASSED_ON = {3,
                                      Close,
                                      Read,
                                      Write,
                                      Truncate,
                                      Sync,
                                      FileSize,
                                      Lock,
                                      Unlock,
                                      CheckReservedLock,
                                      FileControl,
                                      SectorSize,
                                      DeviceCharacteristics,
                                      ShmMap,
                                      ShmLock,
                                      ShmBarrier,
                                      ShmUnmap,
                                      Fetch,
                                      Unfetch};

// --- The log -------------------------------------------------------------------------------------
// SQLite writes the log front to back within a transaction, but may write a
// frame again before the commit; such a write lands in the buffer when it
// falls within it. Every other call first writes the buffer out.

bool Fits(const File& f, int amount, sqlite3_int64 offset) {
  const sqlite3_int64 end = f.start + static_cast<sqlite3_int64>(f.buffer.size());
  return !f.buffer.empty() && offset >= f.start && offset <= end &&
         offset + amount - f.start <= static_cast<sqlite3_int64>(SQLITE_LOG_BUFFER_BYTES);
}

int LogWrite(sqlite3_file* file, const void* from, int amount, sqlite3_int64 offset) {
  File& f = Of(file);
  if (!Fits(f, amount, offset)) {
    const int result = WriteBuffer(f);
    if (result != SQLITE_OK) return result;
    f.start = offset;
  }
  const std::size_t at = static_cast<std::size_t>(offset - f.start);
  if (f.buffer.size() < at + static_cast<std::size_t>(amount)) f.buffer.resize(at + static_cast<std::size_t>(amount));
  std::memcpy(f.buffer.data() + at, from, static_cast<std::size_t>(amount));
  return SQLITE_OK;
}

int LogRead(sqlite3_file* file, void* to, int amount, sqlite3_int64 offset) {
  const int result = WriteBuffer(Of(file));
  return result != SQLITE_OK ? result : Read(file, to, amount, offset);
}
int LogTruncate(sqlite3_file* file, sqlite3_int64 size) {
  const int result = WriteBuffer(Of(file));
  return result != SQLITE_OK ? result : Truncate(file, size);
}
int LogFileSize(sqlite3_file* file, sqlite3_int64* size) {
  const int result = WriteBuffer(Of(file));
  return result != SQLITE_OK ? result : FileSize(file, size);
}
int LogFileControl(sqlite3_file* file, int op, void* arg) {
  const int result = WriteBuffer(Of(file));
  return result != SQLITE_OK ? result : FileControl(file, op, arg);
}

// A connection that defers its syncs asks for its checkpoints' syncs with
// SQLITE_SYNC_FULL (checkpoint_fullfsync) and for its commits' with
// SQLITE_SYNC_NORMAL: only the latter are left to its commit sync. The log
// must be on disk before a checkpoint copies it into the database, and its
// header before frames of a log started again can reach the disk.
int LogSync(sqlite3_file* file, int flags) {
  File& f = Of(file);
  const bool header = !f.buffer.empty() && f.start == 0;
  const int result = WriteBuffer(f);
  if (result != SQLITE_OK) return result;
  const bool commit = (flags & (SQLITE_SYNC_NORMAL | SQLITE_SYNC_FULL)) == SQLITE_SYNC_NORMAL;
  return f.syncsDeferred && commit && !header ? SQLITE_OK : Sync(file, flags);
}

// Whatever is still buffered when the log closes was never committed.
int LogClose(sqlite3_file* file) {
  Of(file).buffer.clear();
  return Close(file);
}

// As PASSED_ON, with the log's own where it differs.
sqlite3_io_methods LogMethods() {
  sqlite3_io_methods methods = PASSED_ON;
  methods.xClose = LogClose;
  methods.xRead = LogRead;
  methods.xWrite = LogWrite;
  methods.xTruncate = LogTruncate;
  methods.xSync = LogSync;
  methods.xFileSize = LogFileSize;
  methods.xFileControl = LogFileControl;
  return methods;
}
const sqlite3_io_methods LOG = LogMethods();

// --- The VFS -------------------------------------------------------------------------------------

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  File* f = new (file) File();
  f->self.pMethods = nullptr;
  f->base = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + BaseFileOffset());
  f->base->pMethods = nullptr;
  const int result = g_base->xOpen(g_base, name, f->base, flags, outFlags);
  if (result != SQLITE_OK || !f->base->pMethods) {
    f->~File();
    file->pMethods = nullptr;
    return result;
  }
  // Every method is passed on, so the base file must have them all.
  if (f->base->pMethods->iVersion < 3) {
    f->base->pMethods->xClose(f->base);
    f->~File();
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  f->self.pMethods = (flags & SQLITE_OPEN_WAL) ? &LOG : &PASSED_ON;
  return SQLITE_OK;
}

int Delete(sqlite3_vfs*, const char* name, int syncFolder) { return g_base->xDelete(g_base, name, syncFolder); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return g_base->xAccess(g_base, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  return g_base->xFullPathname(g_base, name, size, out);
}
void* DlOpen(sqlite3_vfs*, const char* name) { return g_base->xDlOpen(g_base, name); }
void DlError(sqlite3_vfs*, int size, char* out) { g_base->xDlError(g_base, size, out); }
void (*DlSym(sqlite3_vfs*, void* library, const char* symbol))(void) { return g_base->xDlSym(g_base, library, symbol); }
void DlClose(sqlite3_vfs*, void* library) { g_base->xDlClose(g_base, library); }
int Randomness(sqlite3_vfs*, int size, char* out) { return g_base->xRandomness(g_base, size, out); }
int Sleep(sqlite3_vfs*, int microseconds) { return g_base->xSleep(g_base, microseconds); }
int CurrentTime(sqlite3_vfs*, double* now) { return g_base->xCurrentTime(g_base, now); }
int GetLastError(sqlite3_vfs*, int size, char* out) { return g_base->xGetLastError(g_base, size, out); }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now) { return g_base->xCurrentTimeInt64(g_base, now); }

void Register() {
  g_base = sqlite3_vfs_find(nullptr);
  if (!g_base || g_base->iVersion < 2) throw StoreError("SQLite has no default file system layer to write through");
  g_vfs = {};
  g_vfs.iVersion = 2;
  g_vfs.szOsFile = static_cast<int>(BaseFileOffset()) + g_base->szOsFile;
  g_vfs.mxPathname = g_base->mxPathname;
  g_vfs.zName = VFS_NAME;
  g_vfs.xOpen = Open;
  g_vfs.xDelete = Delete;
  g_vfs.xAccess = Access;
  g_vfs.xFullPathname = FullPathname;
  g_vfs.xDlOpen = DlOpen;
  g_vfs.xDlError = DlError;
  g_vfs.xDlSym = DlSym;
  g_vfs.xDlClose = DlClose;
  g_vfs.xRandomness = Randomness;
  g_vfs.xSleep = Sleep;
  g_vfs.xCurrentTime = CurrentTime;
  g_vfs.xGetLastError = GetLastError;
  g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
  if (sqlite3_vfs_register(&g_vfs, 0) != SQLITE_OK) throw StoreError("SQLite refused the log's write buffer");
}

// The connection's log, when it is open through this VFS.
File* LogOf(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &file) != SQLITE_OK || !file) return nullptr;
  return file->pMethods == &LOG ? &Of(file) : nullptr;
}

}  // namespace

const char* BufferedLogVfs() {
  static std::once_flag registered;
  std::call_once(registered, Register);
  return VFS_NAME;
}

void UseLogBuffer(sqlite3* db) {
  char* error = nullptr;
  if (sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw StoreError("SQLite: " + message);
  }
  sqlite3_rollback_hook(
      db,
      [](void* connection) {
        if (File* log = LogOf(static_cast<sqlite3*>(connection))) log->buffer.clear();
      },
      db);
}

bool DeferLogSyncs(sqlite3* db) {
  File* log = LogOf(db);
  if (!log || sqlite3_exec(db, "PRAGMA checkpoint_fullfsync=ON", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
  log->syncsDeferred = true;
  return true;
}
