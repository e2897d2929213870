#include "service/Options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/service/TempDirectory.h"

namespace quilloservice {
namespace {

using testing::HasSubstr;

TEST(Options, ParsesEveryOption) {
    Options options = ParseOptions({"--data",
                                    "d",
                                    "--port",
                                    "65535",
                                    "--host",
                                    "0.0.0.0",
                                    "--sample",
                                    "large",
                                    "--trust-local-user",
                                    "--limit",
                                    "5/60",
                                    "--latency",
                                    "20",
                                    "--fail",
                                    "0.25",
                                    "--drop-upload-after",
                                    "1000",
                                    "--stop-with-stdin",
                                    "--allow-origin",
                                    "https://review.example:8",
                                    "--public-address",
                                    "https://review.example",
                                    "--proxy",
                                    "0:0::1"});
    EXPECT_EQ(options.dataDirectory, "d");
    EXPECT_EQ(options.port, 65535);
    EXPECT_EQ(options.host, "0.0.0.0");
    EXPECT_EQ(options.sample, SampleSize::Large);
    EXPECT_EQ(ParseOptions({"--data", "d", "--sample", "none"}).sample, SampleSize::None);
    EXPECT_TRUE(options.trustLocalUser && options.stopWithStdin && !options.help);
    EXPECT_EQ(options.allowOrigin, "https://review.example:8");
    EXPECT_EQ(options.publicAddress, "https://review.example");
    EXPECT_EQ(options.proxy, "::1");
    EXPECT_EQ(options.limit->requests, 5u);
    EXPECT_EQ(options.limit->window, std::chrono::minutes(1));
    EXPECT_EQ(options.faults.latency, std::chrono::milliseconds(20));
    EXPECT_EQ(options.faults.failRate, 0.25);
    EXPECT_EQ(options.faults.dropUploadAfterBytes, 1000);
}

TEST(Options, TakesTheDatabaseFromTheEnvironmentUnlessOneIsGiven) {
    char const* const fromEnvironment = "postgresql://me@one/review";
    std::vector<std::string> const data{"--data", "d"};
    EXPECT_EQ(ParseOptions(data).database, "");
    EXPECT_EQ(ParseOptions(data, "").database, "");
    EXPECT_EQ(ParseOptions(data, fromEnvironment).database, fromEnvironment);
    for (auto [given, used] :
         {std::pair("postgres://me@two/review", "postgres://me@two/review"), {"none", ""}}) {
        EXPECT_EQ(ParseOptions({"--data", "d", "--database", given}, fromEnvironment).database,
                  used);
    }
}

class ConfigFileTest : public testing::Test {
protected:
    std::string Write(std::string const& text, mode_t mode = 0600) const {
        std::string const path = directory.GetPath() + "/service.conf";
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }

    test::TempDirectory directory;
};

TEST_F(ConfigFileTest, IsOverriddenByTheEnvironmentAndTheCommandLine) {
    std::string const path = Write(
        "# where it is\n\n  data = /srv/my data \r\nport=8080\ntrust-local-user = yes\n"
        "stop-with-stdin = no\ndatabase = postgresql://me:secret@one/review\nlog = requests\n"
        "drain = 30\n");
    Options const options = ParseOptions({"--port", "9090", "--config", path});
    EXPECT_EQ(options.dataDirectory, "/srv/my data");
    EXPECT_EQ(options.port, 9090);
    EXPECT_TRUE(options.trustLocalUser && !options.stopWithStdin && options.logRequests);
    EXPECT_EQ(options.drain, std::chrono::seconds(30));
    EXPECT_EQ(options.database, "postgresql://me:secret@one/review");
    EXPECT_EQ(ParseOptions({"--config", path}, "postgresql://two/x").database,
              "postgresql://two/x");
    EXPECT_EQ(ParseOptions({"--config", path, "--database", "none"}).database, "");
}

TEST_F(ConfigFileTest, ReportsFileAndLine) {
    struct Row {
        char const* text;
        char const* message;
        mode_t mode = 0600;
    };
    for (Row const& row : {
             Row{"data = d\nport\n", "service.conf, line 2: expected \"name = value\""},
             Row{"\nport = x\n", "service.conf, line 2: --port takes a whole number"},
             Row{"prot = 1\n", "service.conf, line 1: unknown option \"prot\""},
             Row{"config = other\n", "unknown option \"config\""},
             Row{"help = 1\n", "line 1: --help takes yes or no, not \"1\""},
             Row{"log = all\n", "--log takes requests or failures"},
             Row{"data = d\ndatabase = postgresql://me:pw@x/y\n", "chmod 600", 0640},
             Row{"data = d\ndatabase = postgresql://x/y?password=pw\n", "chmod 600", 0604},
         }) {
        try {
            ParseOptions({"--config", Write(row.text, row.mode)});
            ADD_FAILURE() << "accepted, expected: " << row.message;
        } catch (UsageError const& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.message));
            EXPECT_THAT(error.what(), testing::Not(HasSubstr("pw")));
        }
    }
    EXPECT_NO_THROW(
        ParseOptions({"--config", Write("data = d\ndatabase = postgresql://me@x/y\n", 0644)}));
    EXPECT_THROW(ParseOptions({"--config", directory.GetPath() + "/none"}), UsageError);
    EXPECT_THROW(ParseOptions({"--config", directory.GetPath()}), UsageError);
}

TEST(Options, ReportsInvalidArguments) {
    struct Row {
        std::vector<std::string> arguments;
        char const* message;
    };
    for (Row const& row : std::vector<Row>{
             {{}, "--data DIR is missing"},
             {{"--data"}, "--data needs a value"},
             {{"migrate", "--data", "d"}, "name it with --database URL"},
             {{"--data", "d", "--database", "mysql://me:secret@x"},
              "(or QUILLO_DATABASE) takes an"},
             {{"--data", "d", "--database=postgresql://me:secret@x"}, "argument \"--database\";"},
             {{"--dta", "d"}, "unknown argument \"--dta\""},
             {{"--data", "d", "--port", "x"}, "--port takes a whole number from 0 to 65535"},
             {{"--data", "d", "--port", "65536"}, "--port takes"},
             {{"--data", "d", "--sample", "huge"}, "--sample takes small, large or none"},
             {{"--data", "d", "--limit", "60"}, "--limit takes N/SECONDS"},
             {{"--data", "d", "--limit", "0/60"},
              "--limit N/SECONDS takes a whole number from 1 to"},
             {{"--data", "d", "--limit", "5/0"}, "from 1 to"},
             {{"--data", "d", "--fail", "1.5"}, "--fail takes a number from 0 to 1"},
             {{"--data", "d", "--fail", "nan"}, "--fail takes"},
             {{"--data", "d", "--allow-origin", "*"}, "--allow-origin takes an origin"},
             {{"--data", "d", "--allow-origin", "https://a/b"}, "--allow-origin takes an origin"},
             {{"--data", "d", "--public-address", "https://a/"}, "--public-address takes an"},
             {{"--data", "d", "--proxy", "proxy.example"}, "--proxy takes an IP address"},
             {{"--data", "d", "--latency", "-1"}, "--latency takes"},
             {{"--data", "d", "--drop-upload-after", "0"}, "--drop-upload-after takes"},
         }) {
        try {
            ParseOptions(row.arguments);
            ADD_FAILURE() << "accepted, expected: " << row.message;
        } catch (UsageError const& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.message));
        }
    }
}

}  // namespace
}  // namespace quilloservice
