#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// Test classes register themselves so that one executable per suite runs every
// class of its folder without a hand-kept list.
namespace corvane::test {

using Factory = std::function<std::unique_ptr<QObject>()>;

struct Registration {
    const char* name;
    Factory make;
};

std::vector<Registration>& Registry();

struct Registrar {
    Registrar(const char* name, Factory make);
};

} // namespace corvane::test

#define CORVANE_TEST(Class)                                                          \
    static const ::corvane::test::Registrar corvane_test_registrar_##Class(#Class,     \
        [] { return std::unique_ptr<QObject>(new Class); });
