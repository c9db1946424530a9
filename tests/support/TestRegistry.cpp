#include "TestRegistry.h"

namespace corvane::test {

// The list is a function-local static, built on first use, so registrars running during other
// files' static initialization find it constructed.
std::vector<Registration>& Registry()
{
    static std::vector<Registration> registry;
    return registry;
}

Registrar::Registrar(const char* name, Factory make)
{
    Registry().push_back({name, std::move(make)});
}

} // namespace corvane::test
