// Every test of this program runs with a resolver that finds no name: a test that needs a
// name gives it through a FakeResolver of its own, and nothing a test does reaches DNS.

#include "FakeResolver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class NoNameLookups : public ::testing::Environment {
public:
    void SetUp() override
    {
        LCWinsock::setNameResolver(
            [](const QString&, LCWinsock::ResolveDone done) { done(LCWinsock::HostAddresses()); });
    }
    void TearDown() override { LCWinsock::setNameResolver({}); }
};

[[maybe_unused]] ::testing::Environment* const environment
    = ::testing::AddGlobalTestEnvironment(new NoNameLookups);

} // namespace
