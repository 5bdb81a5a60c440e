#pragma once

#include <utility>

namespace devserver {

// How many of each kind of record (requests, frames, logins, chat, uploads,
// tokens, ...) a stand-in keeps: the latest ones. tessiva-devserver runs all
// evening, and the demo room's traffic must not grow it; every test looks at
// far fewer.
constexpr int kRecordLimit = 1000;

// Appends a record and forgets the oldest beyond kRecordLimit.
template<typename List, typename Item> void keepRecent(List &list, Item &&item)
{
    list.append(std::forward<Item>(item));
    while (list.size() > kRecordLimit)
        list.removeFirst();
}

} // namespace devserver
