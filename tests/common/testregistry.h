// Registry of QtTest classes linked into one test executable.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace KavTest {

struct Entry
{
    const char *name;
    std::function<std::unique_ptr<QObject>()> make;
};

inline std::vector<Entry> &registry()
{
    static std::vector<Entry> entries;
    return entries;
}

template <class T> struct Registrar
{
    explicit Registrar(const char *name)
    {
        registry().push_back({name, [] { return std::unique_ptr<QObject>(new T); }});
    }
};

} // namespace KavTest

// Registers a test class with the executable's main().
#define KAV_TEST(Class) static KavTest::Registrar<Class> kavRegistrar_##Class(#Class);
