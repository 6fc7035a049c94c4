#pragma once
// KRHTTPClient: the process's one synchronous HTTP transport, over libcurl.
// A request blocks its calling thread until the answer is in or the
// request's time-out (the `timeout` setting) has passed. Redirects are
// followed (http and https only, at most Limits::kMaxHTTPRedirects), an
// answer larger than Limits::kMaxHTTPResponseBytes is cut off as a failure,
// and an answer outside 200-299 is thrown as KRHTTPStringException with the
// status reason ("Too many requests. Please try later." for 429) and the
// body text.

#include <cstdint>
#include <mutex>
#include <string>

#include "shared/UtilsNS/Client/KRClient.h"

class KRHTTPClient {
public:
    // The one instance, configured from the settings on first use.
    static KRHTTPClient& Shared();

    std::string testURL() const;
    // Ignored unless the text is an http or https URL; otherwise kept and
    // written to the setting "http_testurl".
    void setTestURL(const std::string& url);
    uint64_t timeout() const;
    // Seconds; written to the setting "http_timeout". 0 is taken as 1: every
    // request ends.
    void setTimeout(uint64_t seconds);
    // Whether the machine has any network interface up besides loopback
    // (unknown counts as connected).
    bool isConnected() const;

    // The transport: sets the time-out and cache policy on the request, sends
    // it and calls the handler with the answer; failures are thrown.
    KRRequestHandler onRequest();
    // Sends one request and returns the answer, blocking (used by onRequest).
    void perform(KRRequest& request, KRResponse& response, std::string& body);
    // The same for a download: the body is written to the open descriptor,
    // and an answer longer than `maxBytes` (counted as it arrives, whatever
    // its headers announce) fails with "The answer is too large.".
    void performToDescriptor(KRRequest& request, KRResponse& response, int fd, uint64_t maxBytes);

    // The client keeps no cookie store of its own (every request starts
    // without cookies), so there is nothing to delete.
    void deleteCookiesForName(const std::string& name) { (void)name; }

    // Tests: read the settings again, as a new process would.
    static void reloadForTesting();
    // Tests: a time-out below one second (milliseconds; 0 restores seconds).
    void setTimeoutMillisecondsForTesting(uint64_t milliseconds);

private:
    KRHTTPClient();
    void performTransfer(KRRequest& request, KRResponse& response, std::string& body, void* transfer);
    mutable std::mutex lock_;
    std::string testURL_;
    uint64_t timeout_ = 10;
    uint64_t testTimeoutMs_ = 0;
};
