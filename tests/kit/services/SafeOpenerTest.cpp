// Opening web pages and folders: only https addresses and existing folders reach the opener,
// always as one argument and never through a shell. A stand-in "xdg-open" first on PATH
// records every call it gets.

#include "kit/services/SafeOpener.h"
#include "kit/services/UpdateChecker.h"
#include "kit/services/WebAddress.h"
#include "tests/editor/support/MessageLoop.h"
#include "tests/kit/services/LoopbackHttpServer.h"
#include "tests/kit/services/StandInOpener.h"
#include "tests/support/TestFolders.h"

#include <gtest/gtest.h>

using tarvik::SafeOpener;

using velmoran::test::StandInOpener;

TEST (WebAddress, HostOf)
{
    // The expected host is in lower case and without user info, port or IPv6 brackets. An address
    // without a scheme has no host, even if it looks like one.
    const std::pair<const char*, const char*> cases[] {
        { "http://127.0.0.1:8080/api", "127.0.0.1" },
        { "https://LocalHost/x", "localhost" },
        { "http://[::1]:8080/", "::1" },
        { "https://user:pw@example.invalid:443/a?b#c", "example.invalid" },
        { "https://example.invalid?q=1", "example.invalid" },
        { "example.invalid/path", "" },
        { "", "" },
    };

    for (const auto& [address, host] : cases)
        EXPECT_EQ (tarvik::WebAddress::hostOf (address), host) << address;

    EXPECT_TRUE (tarvik::WebAddress::isLoopbackHost ("::1"));
    // This address does belong to the loopback network, but the check does not count it as a
    // loopback host.
    EXPECT_FALSE (tarvik::WebAddress::isLoopbackHost ("127.0.0.2"));
}

TEST (SafeOpener, HostileAddressesAreRefusedAndNothingRuns)
{
    StandInOpener opener;
    // The embedded touch commands would create this file if a shell interpreted the text, so its
    // absence is checked at the end.
    const auto marker = opener.folder.getChildFile ("pwned");
    const auto touch = "touch " + marker.getFullPathName();

    // The cases cover shell syntax, spaces and line breaks, a malformed percent escape, a host
    // outside ASCII, a missing host, text before the scheme, and schemes other than https.
    const juce::String hostile[] {
        "https://example.invalid/\"; " + touch + "; \"",
        "https://example.invalid/`" + touch + "`",
        "https://example.invalid/a b",
        "https://example.invalid/$(" + touch + ")|sh",
        "https://example.invalid/\n" + touch,
        "https://example.invalid/%zz",
        "https://ex\xc3\xa4mple.invalid/",
        "https://",
        "https:///etc/passwd",
        " https://example.invalid/",
        "--help https://example.invalid/",
        "http://example.invalid/get",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript://example.invalid/%0Aalert(1)",
        "",
    };

    for (const auto& address : hostile)
    {
        EXPECT_FALSE (SafeOpener::isOpenableWebAddress (address)) << address;
        EXPECT_FALSE (SafeOpener::openWebAddress (address)) << address;
    }

    EXPECT_FALSE (SafeOpener::openFolder (opener.folder.getChildFile ("missing")));
    EXPECT_FALSE (SafeOpener::openFolder (opener.folder.getChildFile ("xdg-open"))) << "a file is no folder";

    // One good call afterwards: the log then holds that call alone.
    ASSERT_TRUE (SafeOpener::openWebAddress ("https://example.invalid/ok"));
    // The 1 is the argument count, not a running number.
    EXPECT_EQ (opener.waitForLines (2), (juce::StringArray { "call 1", "https://example.invalid/ok" }));
    EXPECT_FALSE (marker.exists());
}

TEST (SafeOpener, OpensHttpsAddressesAndFoldersAsOneArgument)
{
    StandInOpener opener;
    const auto marker = opener.folder.getChildFile ("pwned");
    // The marker's path contains slashes, so this is a chain of nested folders rather than one
    // name; createDirectory() makes the parents too.
    const auto folder = opener.folder.getChildFile ("a \"$(touch " + marker.getFullPathName() + ")\" b; ls");
    ASSERT_TRUE (folder.createDirectory());

    // The upper-case scheme must be accepted, and the address must arrive unchanged. A shell would
    // split it at the & and the semicolon.
    const juce::String address = "HTTPS://Example.invalid:8443/get?v=1.4.0&os=linux;x=(1)#notes";
    ASSERT_TRUE (SafeOpener::isOpenableWebAddress ("https://[::1]:8443/x"));
    ASSERT_TRUE (SafeOpener::openWebAddress (address));
    // Waiting for the first call's two lines keeps the second process from logging ahead of it.
    ASSERT_EQ (opener.waitForLines (2).size(), 2);
    ASSERT_TRUE (SafeOpener::openFolder (folder));

    EXPECT_EQ (opener.waitForLines (4),
               (juce::StringArray { "call 1", address, "call 1", folder.getFullPathName() }));
    EXPECT_FALSE (marker.exists());
}

TEST (SafeOpener, DownloadPageFromTheManifestOpensOnlyWhenItIsHttps)
{
    velmoran::test::ScopedTestHome home;
    StandInOpener opener;

    const char* addresses[] { "http://example.invalid/get", "file:///bin/sh", "https://example.invalid/get" };

    for (const auto* address : addresses)
    {
        SCOPED_TRACE (address);
        const auto https = juce::String (address).startsWith ("https://");
        // Version 9.0 is newer than the checker's 1.3.4 in all three rounds, so only the address
        // decides whether an update is offered.
        const auto manifest = juce::String (R"({"latest_version": "9.0", "download_url": ")") + address + "\"}";
        velmoran::test::LoopbackHttpServer server (manifest);
        tarvik::UpdateChecker checker ({ "velmoran", "Velmoran", "1.3.4", server.url ("/m.json"), "TARVIK/Velmoran" });

        ASSERT_TRUE (checker.checkOnStartup());
        velmoran::test::waitUntil ([&] { return checker.getStatus() != tarvik::UpdateChecker::Status::checking; },
                                   10000);

        // An address the opener refuses is no download address: no notice offers a dead click.
        EXPECT_EQ (checker.isUpdateAvailable(), https);
        EXPECT_EQ (checker.getDownloadUrl(), https ? juce::String (address) : juce::String());
        // Called for the refused addresses as well; the log checked after the loop must hold the
        // https one alone.
        checker.openDownloadPage();
    }

    EXPECT_EQ (opener.waitForLines (2), (juce::StringArray { "call 1", "https://example.invalid/get" }));
}
