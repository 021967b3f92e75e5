/*
 * Puts a layer between SQLite and its default file system (VFS) that passes calls on to the real
 * one but answers some with disk errors, as chosen through fail(). The constructor registers the
 * layer as the default, so databases opened without naming a VFS go through it, and the destructor
 * restores the earlier default. Opening a file places a small header before the real file's data;
 * the file functions use it to find the real file and the disk whose fault applies. Databases
 * opened this way must be closed before the FaultyDisk is destroyed, since their files point to
 * it.
 */
#include "tests/support/FaultyDisk.h"

#include <cstddef>
#include <sqlite3.h>
#include <stdexcept>

namespace talon::test {

namespace {

struct Layer {
    sqlite3_vfs vfs; // first, so that SQLite's pointer is the layer's
    sqlite3_vfs* real = nullptr;
    FaultyDisk* disk = nullptr;
};

// The constructor stores the layer's own address in pAppData, which SQLite leaves to the VFS.
Layer& layerOf(sqlite3_vfs* vfs) {
    return *static_cast<Layer*>(vfs->pAppData);
}

// The real file lives right behind this header, in the memory SQLite gives xOpen.
struct File {
    // Must stay first: SQLite holds a pointer to this member, and fileOf casts it back to the
    // whole File.
    sqlite3_file base;
    FaultyDisk* disk;
    sqlite3_file* real;
};
// Rounded up to a multiple of 8 so that the real file's structure behind it is aligned: 12 bytes
// would become 16, while 24 stay 24.
constexpr std::size_t headerSize = (sizeof(File) + 7) & ~std::size_t(7);

File& fileOf(sqlite3_file* f) {
    return *reinterpret_cast<File*>(f);
}
sqlite3_file* realOf(sqlite3_file* f) {
    return fileOf(f).real;
}

using Fault = FaultyDisk::Fault;

// Nothing to free here: header and real file share one block, which belongs to SQLite.
int fileClose(sqlite3_file* f) {
    return realOf(f)->pMethods->xClose(realOf(f));
}
int fileRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    return realOf(f)->pMethods->xRead(realOf(f), buf, amount, offset);
}
// faultForWrite() is asked exactly once per write, because asking uses up the countdown. SyncFails
// falls to the default branch: the data is written, and only the later sync reports an error.
int fileWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    FaultyDisk& disk = *fileOf(f).disk;
    switch (disk.faultForWrite()) {
    case Fault::Full:
        disk.countFailure();
        return SQLITE_FULL;
    case Fault::ReadOnly:
        disk.countFailure();
        return SQLITE_IOERR_WRITE;
    case Fault::ShortWrite:
        // The first half really reaches the file, as when the disk fills mid-write.
        disk.countFailure();
        // Of a 4096-byte page, 2048 bytes are written. The result of this write is not looked at,
        // as the caller is told the disk is full either way.
        realOf(f)->pMethods->xWrite(realOf(f), buf, amount / 2, offset);
        return SQLITE_FULL;
    default:
        return realOf(f)->pMethods->xWrite(realOf(f), buf, amount, offset);
    }
}
// Cutting a file needs no space, so only the read-only fault stops it. It asks active(), since
// faultForWrite() would take a write off the countdown.
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
    FaultyDisk& disk = *fileOf(f).disk;
    if (disk.active() == Fault::ReadOnly) {
        disk.countFailure();
        return SQLITE_IOERR_TRUNCATE;
    }
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
    FaultyDisk& disk = *fileOf(f).disk;
    if (disk.active() == Fault::SyncFails) {
        disk.countFailure();
        return SQLITE_IOERR_FSYNC;
    }
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fileUnlock(sqlite3_file* f, int level) {
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out) {
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) {
    FaultyDisk& disk = *fileOf(f).disk;
    // Growing a file ahead of its writes needs room too.
    const Fault fault = disk.active();
    // Only the size hint can fail here; all other control codes reach the real file whatever the
    // fault.
    if (op == SQLITE_FCNTL_SIZE_HINT && (fault == Fault::Full || fault == Fault::ShortWrite)) {
        disk.countFailure();
        return SQLITE_FULL;
    }
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fileSectorSize(sqlite3_file* f) {
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fileDeviceCharacteristics(sqlite3_file* f) {
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
// The shared-memory calls, which SQLite uses for the index of its write-ahead log, ignore the
// fault.
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) {
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag) {
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int fileFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), offset, amount, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* page) {
    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, page);
}

// The entries are matched by position, so they must keep the order of sqlite3_io_methods. Version
// 3 is what makes SQLite consider the last two, fetch and unfetch.
const sqlite3_io_methods fileMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    Layer& layer = layerOf(vfs);
    File& file = fileOf(f);
    // SQLite calls xClose after a failed open if pMethods is set, so it stays null until the real
    // file is open.
    file.base.pMethods = nullptr;
    file.disk = layer.disk;
    file.real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + headerSize);
    // A null name means a temporary file of SQLite's own choosing; such files open normally even
    // under the read-only fault.
    if (name && (flags & SQLITE_OPEN_READWRITE) && layer.disk->active() == Fault::ReadOnly) {
        // As on a read-only mount: what exists opens for reading, nothing new is made.
        int exists = 0;
        layer.real->xAccess(layer.real, name, SQLITE_ACCESS_EXISTS, &exists);
        // An exclusive open must create the file, so it fails here even when the file exists.
        if (!exists || (flags & SQLITE_OPEN_EXCLUSIVE)) {
            layer.disk->countFailure();
            return SQLITE_CANTOPEN;
        }
        // An existing database asked for with read-write and create is opened read-only instead.
        // The real layer gets outFlags too, through which SQLite learns the mode it was given.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_DELETEONCLOSE)) |
                SQLITE_OPEN_READONLY;
    }
    int rc = layer.real->xOpen(layer.real, name, file.real, flags, outFlags);
    if (rc == SQLITE_OK && file.real->pMethods) file.base.pMethods = &fileMethods;
    return rc;
}
int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    Layer& layer = layerOf(vfs);
    if (layer.disk->active() == Fault::ReadOnly) {
        layer.disk->countFailure();
        return SQLITE_IOERR_DELETE;
    }
    return layer.real->xDelete(layer.real, name, syncDir);
}
// Only the question whether a file can be written gets a changed answer; checks for existence stay
// true to the real disk.
int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    Layer& layer = layerOf(vfs);
    int rc = layer.real->xAccess(layer.real, name, flags, out);
    if (rc == SQLITE_OK && flags == SQLITE_ACCESS_READWRITE && layer.disk->active() == Fault::ReadOnly)
        *out = 0;
    return rc;
}
// This and the calls below pass on the real VFS, not this layer, because its functions expect
// their own structure as the first argument.
int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xFullPathname(real, name, size, out);
}
void* vfsDlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xDlOpen(real, name);
}
void vfsDlError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* real = layerOf(vfs).real;
    real->xDlError(real, size, out);
}
void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xDlSym(real, handle, symbol);
}
void vfsDlClose(sqlite3_vfs* vfs, void* handle) {
    sqlite3_vfs* real = layerOf(vfs).real;
    real->xDlClose(real, handle);
}
int vfsRandomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xRandomness(real, size, out);
}
int vfsSleep(sqlite3_vfs* vfs, int micros) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xSleep(real, micros);
}
int vfsCurrentTime(sqlite3_vfs* vfs, double* out) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xCurrentTime(real, out);
}
// The real VFS may leave this entry null, in which case 0 is returned.
int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
}
int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* real = layerOf(vfs).real;
    return real->xCurrentTimeInt64(real, out);
}

} // namespace

FaultyDisk::FaultyDisk() {
    // Makes sure that SQLite has registered its built-in VFS before the default is looked up; a
    // second call does no harm.
    sqlite3_initialize();
    previous_ = sqlite3_vfs_find(nullptr);
    // Version 2 is the first with xCurrentTimeInt64, which the layer passes on without a check.
    // The throw comes before the allocation, so nothing is left behind.
    if (!previous_ || previous_->iVersion < 2) throw std::runtime_error("no usable SQLite file layer");
    auto* layer = new Layer;
    layer->real = previous_;
    layer->disk = this;
    sqlite3_vfs& v = layer->vfs;
    v = sqlite3_vfs{};
    // Stays at 2 whatever the real version, so SQLite does not look for the system-call entries of
    // version 3, which are null here.
    v.iVersion = 2;
    // SQLite allocates this many bytes for each open file, so it must hold the header and the real
    // file's structure behind it.
    v.szOsFile = static_cast<int>(headerSize) + previous_->szOsFile;
    v.mxPathname = previous_->mxPathname;
    v.zName = "talon-faulty-disk";
    v.pAppData = layer;
    v.xOpen = vfsOpen;
    v.xDelete = vfsDelete;
    v.xAccess = vfsAccess;
    v.xFullPathname = vfsFullPathname;
    v.xDlOpen = vfsDlOpen;
    v.xDlError = vfsDlError;
    v.xDlSym = vfsDlSym;
    v.xDlClose = vfsDlClose;
    v.xRandomness = vfsRandomness;
    v.xSleep = vfsSleep;
    v.xCurrentTime = vfsCurrentTime;
    v.xGetLastError = vfsGetLastError;
    v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    vfs_ = &layer->vfs;
    sqlite3_vfs_register(vfs_, 1);
}

// The layer is deleted last, once SQLite no longer refers to it. vfs_ points into the layer, so
// the whole object is reached through pAppData.
FaultyDisk::~FaultyDisk() {
    sqlite3_vfs_unregister(vfs_);
    sqlite3_vfs_register(previous_, 1);
    delete static_cast<Layer*>(vfs_->pAppData);
}

// With afterWrites = 2 the first two writes succeed and the third fails. The fault then stays
// until the next call, and Fault::None ends it. Each call also starts the failure count anew.
void FaultyDisk::fail(Fault fault, int afterWrites) {
    countdown_ = afterWrites;
    failures_ = 0;
    fault_ = fault;
}

FaultyDisk::Fault FaultyDisk::faultForWrite() {
    const Fault fault = fault_;
    if (fault == Fault::None) return fault;
    // Each write that is let through takes one off the count.
    int left = countdown_.load();
    // The exchange keeps writes on several threads from sharing one allowance. If two see left =
    // 1, one takes it; the other's exchange fails, reloads left as 0, and the loop ends with the
    // fault.
    while (left > 0)
        if (countdown_.compare_exchange_weak(left, left - 1)) return Fault::None;
    return fault;
}

const char* FaultyDisk::name(Fault fault) {
    switch (fault) {
    case Fault::Full:
        return "disk full";
    case Fault::ReadOnly:
        return "read-only disk";
    case Fault::ShortWrite:
        return "short write";
    case Fault::SyncFails:
        return "fsync fails";
    default:
        return "no fault";
    }
}

} // namespace talon::test
