#pragma once

#include <utility>

namespace devserver {

// How many of each kind of record (requests, frames, logins, chat, uploads,
// tokens, ...) a stand-in keeps: the latest ones. tessiva-devserver runs all
// evening, and the demo room's traffic must not grow it; every test looks at
// far fewer.
constexpr int kRecordLimit = 1000;
// And how many bytes the records of a kind that carry bodies (HTTP requests,
// data-store uploads) hold at most: a very busy demo room uploads batches of
// megabytes every ten seconds.
constexpr long long kRecordBytesLimit = 32LL * 1024 * 1024;

// Appends a record and forgets the oldest beyond kRecordLimit.
template<typename List, typename Item> void keepRecent(List &list, Item &&item)
{
    list.append(std::forward<Item>(item));
    while (list.size() > kRecordLimit)
        list.removeFirst();
}

// keepRecent that also forgets the oldest while the records' bytes (bytesOf
// each, kept in the running total `bytes`) pass kRecordBytesLimit; the newest
// record is always kept.
template<typename List, typename Item, typename BytesOf>
void keepRecentWithin(List &list, Item &&item, long long &bytes, BytesOf bytesOf)
{
    bytes += bytesOf(item);
    list.append(std::forward<Item>(item));
    while (list.size() > kRecordLimit || (bytes > kRecordBytesLimit && list.size() > 1)) {
        bytes -= bytesOf(list.first());
        list.removeFirst();
    }
}

} // namespace devserver
