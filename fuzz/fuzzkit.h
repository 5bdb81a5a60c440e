#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: the application object (widgets on the
// offscreen platform), a configuration folder of its own, and ways to cut an
// input into several texts.
namespace fuzzkit {

// Makes the application object once; `widgets` asks for a QApplication.
void init(int *argc, char ***argv, bool widgets = false);

// The input cut at every zero byte (several texts in one input).
QList<QByteArray> texts(const uint8_t *data, size_t size);

// Stops the run with a message when a property does not hold.
[[noreturn]] void fail(const char *what, const QByteArray &input);

} // namespace fuzzkit

#define FUZZ_CHECK(condition, input)                                                               \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzkit::fail(#condition, input);                                                      \
    } while (false)
