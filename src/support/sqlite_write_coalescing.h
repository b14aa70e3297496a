#pragma once
// A file layer for SQLite connections that write many pages in one transaction. SQLite writes a
// rollback journal as three small writes per page; on machines where a system call is dear,
// those calls cost more than the copying. This layer gathers consecutive writes of the main
// database and its journal into writes of up to 64 KiB and hands everything else to the
// platform's own layer unchanged. Every gathered write reaches the file before any sync, lock
// change, size query, file control, read of its bytes or close, so what is durable when, and
// what other connections can see, is as without it.
namespace qs::sqlite {

// The registered name, for sqlite3_open_v2's VFS argument; registered on first use, never made
// the default.
const char* write_coalescing_vfs();

}  // namespace qs::sqlite
