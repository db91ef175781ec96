// Space held back on the machine's disk for the writes that free space.
//
// Every change to machine.db is first appended to its write-ahead log, deletions too, so on a
// full disk nothing could be deleted to make room. The machine keeps a file of a fixed size
// in its folder, made when space allows; a transaction that only removes data may release it
// when the disk is nearly full, and it is made again once that transaction has ended and the
// log is truncated. Ordinary writes never touch it and fail as the disk is full. The reserve
// is made and released only under the database's write lock, so two processes cannot take it
// from each other between the release and the write that needs it.
#pragma once

namespace winsim::machine::reserve
{
// The reserve exists at its full size.
bool Held() noexcept;
// Makes the reserve when it is missing and the disk has the room; false when it could not.
bool Make() noexcept;
// Releases the reserve when the disk has less free space than the reserve holds; true when
// there was one to release.
bool ReleaseWhenLow() noexcept;
} // namespace winsim::machine::reserve
