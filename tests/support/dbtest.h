#pragma once

#include "base/refusal.h"
#include "db/csql.h"
#include "session/mainmod.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ZvTest {

// Parameterised fixture: every test runs on a fresh embedded data directory and on a fresh
// namespace of the private PostgreSQL cluster (ZV_TEST_PG). Without ZV_TEST_PG the PostgreSQL
// cases are skipped, except under CI=true where they fail.
class DbTest : public ::testing::TestWithParam<Zv::Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;

    bool isPostgres() const { return GetParam() == Zv::Engine::Postgres; }
    // The server object of the test's administrator login (also installed in mainMod()).
    Zv::CSql &sql() const { return *Zv::mainMod().sql; }
    // Server text for this test (sqlite:/tmp/... or postgresql://...?dbprefix=...).
    QString serverText() const { return m_server; }
    // Credentials of the test's administrator.
    Zv::Credentials admin() const { return m_admin; }
    // A second, independent server object with the same credentials (another workstation).
    std::unique_ptr<Zv::CSql> otherWorkstation() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_server;
    Zv::Credentials m_admin;
};

// A refusal's text, empty when there is none: how the tests compare a refusal with its words.
inline QString refusalText(const std::optional<Zv::Refusal> &refusal)
{
    return refusal ? refusal->text : QString();
}

std::string engineName(const ::testing::TestParamInfo<Zv::Engine> &info);

} // namespace ZvTest

#define ZV_DB_TEST_SUITE(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite,                                                      \
                             ::testing::Values(Zv::Engine::Sqlite, Zv::Engine::Postgres),         \
                             ZvTest::engineName)
