#pragma once

#include <utility>

namespace devserver {

// How many of each kind of record (requests, frames, logins, chat, uploads,
// tokens, ...) a stand-in keeps: the latest ones. tessiva-devserver runs all
// evening, and the demo room's traffic must not grow it; every test looks at
// far fewer.
constexpr int kRecordLimit = 1000;
// And how many bytes the records of a kind that carry bodies (HTTP requests,
// data-store uploads) hold at most. A busy demo room uploads a batch of
// hundreds of kilobytes to megabytes every ten seconds, and both the data
// store's requests and its uploads keep each batch (the uploads twice, as
// received and decoded): a few of the latest batches are all a test looks at,
// and a devserver that held more grew by tens of megabytes in its first
// minutes.
constexpr long long kRecordBytesLimit = 4LL * 1024 * 1024;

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
