// The request clients against a real HTTP server on 127.0.0.1.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "shared/UtilsNS/Client/KRClient.h"
#include "shared/UtilsNS/Client/KRHTMLForm.h"
#include "shared/UtilsNS/Client/KRHTTPClient.h"
#include "shared/UtilsNS/KRUserDefaults.h"
#include "shared/UtilsNS/Limits.h"

namespace {

constexpr char kXML[] = "<?xml version=\"1.0\"?><r><a>1</a><b/></r>";
constexpr char kEnvelope[] =
    "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Header/>\n  <soap:Body>\n    <GetResult><Value>7</Value></GetResult>\n  </soap:Body>\n"
    "</soap:Envelope>";
constexpr char kFault[] =
    "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>No such list</faultstring>"
    "</soap:Fault></soap:Body></soap:Envelope>";
constexpr char kLoginPage[] =
    "<html><body><form id=\"login\" action=\"%s\" method=\"post\">"
    "<input type=\"hidden\" name=\"ctx\" value=\"a b&amp;c\"/>"
    "<input type=\"text\" name=\"login\"/>"
    "<input type=\"password\" name=\"passwd\"/>"
    "<input type=\"checkbox\" name=\"remember\"/>"
    "<input type=\"checkbox\" name=\"kmsi\" checked=\"checked\"/>"
    "<button name=\"go\" value=\"1\">Sign in</button>"
    "</form></body></html>";
constexpr char kSearchPage[] =
    "<html><body><form id=\"search\" action=\"%s\"><input name=\"q\" value=\"x\"/></form></body></html>";

std::string fill(const char* pattern, const std::string& value) {
    std::string text = pattern;
    return text.replace(text.find("%s"), 2, value);
}

// A real server on a free loopback port, serving the answers the tests need.
class LocalServer {
public:
    LocalServer() {
        server_.Get("/xml", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kXML, "text/xml; charset=utf-8");
        });
        server_.Get("/json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"a\":1}", "application/json");
        });
        server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server_.Get("/nginx", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Server", "nginx/1.24");
            res.set_content(kXML, "application/octet-stream");
        });
        server_.Get("/redirect",
                    [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/xml"); });
        server_.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
            res.status = 429;
            res.set_content("slow down", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            // Held until the test lets it go (bounded, so a broken test
            // cannot hang the server).
            std::unique_lock<std::mutex> hold(lock_);
            released_.wait_for(hold, std::chrono::seconds(5), [this] { return release_; });
            res.set_content(kXML, "text/xml");
        });
        server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            // More than any answer may be, in 1 MiB pieces (bounded itself).
            res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
                static const std::string piece(1 << 20, 'x');
                if (offset > UtilsNS::Limits::kMaxHTTPResponseBytes + piece.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(piece.data(), piece.size());
            });
        });
        server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(req.body, "text/plain");
        });
        server_.Post("/soap", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(req.get_header_value("SOAPAction") == "fault" ? kFault : kEnvelope, "text/xml");
        });
        server_.Post("/plainxml", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(kXML, "text/xml");
        });
        server_.Get(R"(/forms/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string action = req.get_param_value("action");
            const bool search = req.has_param("search");
            res.set_content(fill(search ? kSearchPage : kLoginPage, action.empty() ? "" : action),
                            "text/html");
            (void)this;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only reaches a server that is already running: wait for it
        // (bounded) so that a short test cannot stop it too early.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalServer() {
        releaseSlow();
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }
    void releaseSlow() {
        std::lock_guard<std::mutex> hold(lock_);
        release_ = true;
        released_.notify_all();
    }
    httplib::Request last() {
        std::lock_guard<std::mutex> hold(lock_);
        return last_;
    }

private:
    void record(const httplib::Request& req) {
        std::lock_guard<std::mutex> hold(lock_);
        last_ = req;
    }
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex lock_;
    std::condition_variable released_;
    bool release_ = false;
    httplib::Request last_;
};

class KRClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        KRDefaultsStore::standard().setPathForTesting((dir / "defaults.json").string());
        KRUtilsNS_OSXUserDefaults::resetForTesting();
        KRHTTPClient::reloadForTesting();
    }
    void TearDown() override {
        KRHTTPClient::Shared().setTimeoutMillisecondsForTesting(0);
        KRHTTPClient::reloadForTesting();
        KRUtilsNS_OSXUserDefaults::resetForTesting();
    }
    // An XML client over the shared HTTP transport.
    std::shared_ptr<KRXMLClient> xmlClient() {
        return KRXMLClient::newWithRequestHandler(KRHTTPClient::Shared().onRequest());
    }

    TestSupport::TempDir dir;
    LocalServer server;
};

}  // namespace

TEST_F(KRClientTest, TransportAnswersRedirectsAndFailures) {
    KRHTTPClient& http = KRHTTPClient::Shared();
    const auto client = KRClient::newWithRequestHandler(http.onRequest());
    KRRequest request = client->requestWithMethod("GET", server.url("/redirect"), std::string());
    EXPECT_EQ(request.header("User-Agent"), "Mozilla/4.0");
    KRResponse seen;
    std::string body;
    client->onRequest()(request, [&](const KRResponse& r, const std::string& b) {
        seen = r;
        body = b;
    });
    EXPECT_EQ(seen.statusCode, 200);
    EXPECT_EQ(seen.url, server.url("/xml"));  // the address that answered
    EXPECT_EQ(body, kXML);
    EXPECT_EQ(request.timeoutInterval, 10.0);  // the setting's default

    struct Case {
        const char* path;
        long status;
        const char* reason;
        const char* body;
    };
    const Case failures[] = {
        {"/busy", 429, "Too many requests. Please try later.", "slow down"},
        {"/missing", 404, "HTTP error. Status code: 404.", "no such page"},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.path);
        KRRequest failing = KRRequest::newWithURL(server.url(c.path));
        bool called = false;
        try {
            client->onRequest()(failing, [&](const KRResponse&, const std::string&) { called = true; });
            ADD_FAILURE() << "no exception";
        } catch (const KRHTTPStringException& e) {
            EXPECT_EQ(e.name(), "http_error");
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.responz().statusCode, c.status);
            EXPECT_EQ(e.body(), c.body);
        }
        EXPECT_FALSE(called);
    }
}

TEST_F(KRClientTest, EveryRequestTimesOut) {
    KRHTTPClient& http = KRHTTPClient::Shared();
    http.setTimeoutMillisecondsForTesting(200);
    KRRequest request = KRRequest::newWithURL(server.url("/slow"));
    const auto start = std::chrono::steady_clock::now();
    try {
        http.onRequest()(request, [](const KRResponse&, const std::string&) {});
        ADD_FAILURE() << "no time-out";
    } catch (const KRHTTPStringException& e) {
        ASSERT_TRUE(e.error());
        EXPECT_EQ(e.error()->localizedDescription(), "The request timed out.");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    server.releaseSlow();
}

TEST_F(KRClientTest, AnswersAreBounded) {
    KRRequest request = KRRequest::newWithURL(server.url("/endless"));
    try {
        KRHTTPClient::Shared().onRequest()(request, [](const KRResponse&, const std::string&) {});
        ADD_FAILURE() << "an endless answer was read";
    } catch (const KRHTTPStringException& e) {
        ASSERT_TRUE(e.error());
        EXPECT_EQ(e.error()->localizedDescription(), "The answer is too large.");
    }
}

TEST_F(KRClientTest, SettingsOfTheClient) {
    KRHTTPClient& http = KRHTTPClient::Shared();
    EXPECT_EQ(http.testURL(), KRUtilsNS_OSXUserDefaults::kDefaultTestURL);
    http.setTestURL("not a url");
    http.setTestURL("ftp://127.0.0.1/");
    EXPECT_EQ(http.testURL(), KRUtilsNS_OSXUserDefaults::kDefaultTestURL);
    EXPECT_EQ(KRUtilsNS_OSXUserDefaults::Shared().http_testurl(), KRUtilsNS_OSXUserDefaults::kDefaultTestURL);
    http.setTestURL(server.url("/"));
    http.setTimeout(25);
    KRHTTPClient::reloadForTesting();
    EXPECT_EQ(KRHTTPClient::Shared().testURL(), server.url("/"));
    EXPECT_EQ(KRHTTPClient::Shared().timeout(), 25u);
    EXPECT_EQ(&KRHTTPClient::Shared(), &KRHTTPClient::Shared());
}

TEST_F(KRClientTest, RequestsNeedAWebSchemeAndAHostThatResolves) {
    EXPECT_NO_THROW(KRRequest::newWithURL(server.url("/xml")));
    // Schemes are case-insensitive.
    EXPECT_NO_THROW(KRRequest::newWithURL("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/xml"));
    EXPECT_NO_THROW(KRRequest::newWithURL("https://localhost/"));
    for (const char* url : {"ftp://127.0.0.1/file", "file:///etc/passwd", "not a url", "http:///nohost"}) {
        SCOPED_TRACE(url);
        EXPECT_THROW(KRRequest::newWithURL(url), KRHTTPHostUnreachableException);
    }
    try {
        KRRequest::newWithURL("ftp://127.0.0.1/file");
    } catch (const KRHTTPHostUnreachableException& e) {
        EXPECT_EQ(e.reason(), "Network server address is unreachable");
        EXPECT_EQ(e.hostName(), "127.0.0.1");
    }
}

TEST_F(KRClientTest, XMLLayerSerialisesBodiesAndParsesAnswers) {
    auto client = xmlClient();
    // An element body without "SOAPAction" gets the XML declaration.
    KRRequest request = client->requestWithMethod(
        "POST", server.url("/plainxml"),
        KRXMLNode::newWithName("q", std::vector<KRXMLNodePtr>{KRXMLNode::newWithName("e")}));
    KRXMLNodePtr root;
    client->onXMLRequest()(request, [&](const KRResponse&, const KRXMLNodePtr& r) { root = r; });
    EXPECT_EQ(server.last().body, "<?xml version=\"1.0\"?><q><e/></q>");
    EXPECT_EQ(server.last().get_header_value("Content-Type"), "text/xml; charset=utf-8");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name(), "r");
    EXPECT_EQ(root->elemsForXPath("a")[0]->stringValue(), "1");
    EXPECT_THROW(root->elemsForXPath("a[["), KRXMLBadElementException);

    struct Case {
        const char* path;
        bool expected;  // xmlResponzExpectedForRequest
        bool element;   // an element reaches the handler
        bool throws;    // KRHTTPStringException
    };
    const Case cases[] = {
        {"/xml", true, true, false},    {"/nginx", true, true, false}, {"/nginx", false, true, false},
        {"/empty", true, false, false}, {"/json", true, false, true},  {"/json", false, false, false},
    };
    struct Choosy : KRXMLClient {
        bool expected = true;
        bool xmlResponzExpectedForRequest(const KRRequest&) const override { return expected; }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.expected ? " expected" : " not expected"));
        auto choosy = std::make_shared<Choosy>();
        choosy->expected = c.expected;
        choosy->initWithRequestHandler(KRHTTPClient::Shared().onRequest());
        KRRequest get = KRRequest::newWithURL(server.url(c.path));
        KRXMLNodePtr got;
        bool called = false;
        try {
            choosy->onXMLRequest()(get, [&](const KRResponse&, const KRXMLNodePtr& r) {
                called = true;
                got = r;
            });
            EXPECT_FALSE(c.throws);
        } catch (const KRHTTPStringException& e) {
            EXPECT_TRUE(c.throws);
            EXPECT_EQ(e.body(), "{\"a\":1}");
        }
        EXPECT_EQ(called, !c.throws);
        EXPECT_EQ(bool(got), c.element);
    }
}

TEST_F(KRClientTest, XMLAnswerThatDoesNotParse) {
    auto client = KRXMLClient::newWithRequestHandler([](KRRequest&, const KRResponseHandler& handler) {
        KRResponse response;
        response.statusCode = 200;
        response.headers["content-type"] = "text/xml";
        handler(response, "<r><unclosed></r>");
    });
    KRRequest request;
    try {
        client->onXMLRequest()(request, [](const KRResponse&, const KRXMLNodePtr&) {});
        ADD_FAILURE() << "no exception";
    } catch (const KRXMLInvalidStringException& e) {
        EXPECT_EQ(e.string(), "<r><unclosed></r>");
        EXPECT_EQ(e.reason().rfind("error occured: ", 0), 0u);
    }
}

TEST_F(KRClientTest, SOAPCallsAreWrappedAndUnwrapped) {
    auto xml = xmlClient();
    auto soap = KRSOAPClient::newWithXMLRequestHandler(xml->onXMLRequest());
    soap->setOnSOAPAction([](const KRRequest& request) -> std::optional<std::string> {
        if (request.url.find("noaction") != std::string::npos) return std::nullopt;
        return request.url.find("fault") != std::string::npos ? "fault" : "urn:GetResult";
    });

    // An empty "SOAPAction" marks a SOAP call: envelope out, body content in.
    KRRequest call = xml->requestWithMethod("POST", server.url("/soap"), KRXMLNode::newWithName("GetResult"));
    call.setHeader("SOAPAction", "");
    KRXMLNodePtr answer;
    soap->forwardRequest(call, [&](const KRResponse&, const KRXMLNodePtr& e) { answer = e; });
    const httplib::Request sent = server.last();
    EXPECT_EQ(sent.get_header_value("SOAPAction"), "urn:GetResult");
    EXPECT_EQ(
        sent.body,
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><GetResult/></s:Body>"
        "</s:Envelope>");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->localName(), "GetResult");
    EXPECT_EQ(answer->stringValue(), "7");

    // A fault is body content like any other: handed to the caller.
    KRRequest failing =
        xml->requestWithMethod("POST", server.url("/soap?fault"), KRXMLNode::newWithName("X"));
    failing.setHeader("SOAPAction", "");
    soap->forwardRequest(failing, [&](const KRResponse&, const KRXMLNodePtr& e) { answer = e; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->localName(), "Fault");
    EXPECT_EQ(answer->elemsForXPath("faultstring")[0]->stringValue(), "No such list");

    // A set action: sent unchanged, the answer not unwrapped.
    KRRequest direct = xml->requestWithMethod("POST", server.url("/soap"), KRXMLNode::newWithName("Y"));
    direct.setHeader("SOAPAction", "urn:Direct");
    soap->forwardRequest(direct, [&](const KRResponse&, const KRXMLNodePtr& e) { answer = e; });
    EXPECT_EQ(server.last().body, "<Y/>");
    EXPECT_EQ(answer->localName(), "Envelope");

    // No action from the provider: unchanged, sent without declaration.
    KRRequest none =
        xml->requestWithMethod("POST", server.url("/soap?noaction"), KRXMLNode::newWithName("Z"));
    none.setHeader("SOAPAction", "");
    soap->forwardRequest(none, [&](const KRResponse&, const KRXMLNodePtr& e) { answer = e; });
    EXPECT_EQ(server.last().body, "<Z/>");

    // An answer that is no envelope.
    KRRequest plain = xml->requestWithMethod("POST", server.url("/plainxml"), KRXMLNode::newWithName("W"));
    plain.setHeader("SOAPAction", "");
    try {
        soap->forwardRequest(plain, [](const KRResponse&, const KRXMLNodePtr&) {});
        ADD_FAILURE() << "no exception";
    } catch (const KRSOAPResponzException& e) {
        EXPECT_EQ(e.name(), "soap");
        EXPECT_EQ(e.reason(), "Unexpected xml element.");
        ASSERT_TRUE(e.element());
        EXPECT_EQ(e.element()->name(), "r");
    }
}

TEST_F(KRClientTest, FormSubmission) {
    auto form = KRHTMLForm::newWithRequestHandler(KRHTTPClient::Shared().onRequest());
    const std::string page = server.url("/forms/a/b/login?action=../post&x=1");
    KRRequest request = KRRequest::newWithURL(page);
    std::optional<KRRequest> submitted;
    form->loadHTMLForRequest(
        request, "//form[@id='login']",
        [](const KRHTMLPage&, KRHTMLForm::Params& params) {
            params["login"] = "user@example.com";
            params["passwd"] = "p w";
            params["extra"] = "never sent";
        },
        [&](KRRequest& r, const std::optional<KRResponse>& none) {
            EXPECT_FALSE(none);
            submitted = r;
        });
    EXPECT_EQ(request.header("User-Agent"), KRHTMLForm::kUserAgent);
    ASSERT_TRUE(submitted);
    // Resolved against the page, not the host's root.
    EXPECT_EQ(submitted->url, server.url("/forms/a/post"));
    EXPECT_EQ(submitted->method, "POST");
    EXPECT_EQ(std::get<std::string>(submitted->body),
              "ctx=a+b%26c&login=user%40example.com&passwd=p+w&remember=off&kmsi=on&go=1");
    EXPECT_EQ(submitted->header("Referer"), page);
    EXPECT_EQ(submitted->header("Content-Type"), "application/x-www-form-urlencoded");

    // No such form: neither callback.
    bool called = false;
    KRRequest again = KRRequest::newWithURL(page);
    form->loadHTMLForRequest(
        again, "//form[@id='other']", [&](const KRHTMLPage&, KRHTMLForm::Params&) { called = true; },
        [&](KRRequest&, const std::optional<KRResponse>&) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(KRClientTest, FormActionsResolveAsBrowsersDo) {
    struct Case {
        const char* base;
        const char* action;
        const char* expected;
    };
    const Case cases[] = {
        {"https://h.example/a/b/page?q=1", "post", "https://h.example/a/b/post"},
        {"https://h.example/a/b/page?q=1", "/post", "https://h.example/post"},
        {"https://h.example/a/b/page?q=1", "../post", "https://h.example/a/post"},
        {"https://h.example/a/b/page?q=1", "?r=2", "https://h.example/a/b/page?r=2"},
        {"https://h.example/a/b/page?q=1", "", "https://h.example/a/b/page?q=1"},
        {"https://h.example/a/page", "//other.example/x", "https://other.example/x"},
        {"https://h.example/a/page", "HTTPS://h.example/x", "https://h.example/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.action);
        EXPECT_EQ(KRHTMLForm::resolveURL(c.base, c.action), c.expected);
    }
}

// Credentials go only to the page's own origin, and only over TLS (or to
// this machine); a search form may go anywhere.
TEST_F(KRClientTest, CredentialsAreNotPostedToAnotherOriginOrInClear) {
    auto form = KRHTMLForm::newWithRequestHandler(KRHTTPClient::Shared().onRequest());
    const std::string otherPort = "http://127.0.0.1:" + std::to_string(server.port() + 1) + "/steal";
    struct Case {
        std::string page;
        bool refused;
    };
    const Case cases[] = {
        {server.url("/forms/login?action=") + httplib::detail::encode_query_param(otherPort), true},
        {server.url("/forms/login?action=") + httplib::detail::encode_query_param("http://example.com/"),
         true},
        {server.url("/forms/login?action=same"), false},
        {server.url("/forms/s?search=1&action=") + httplib::detail::encode_query_param(otherPort), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        KRRequest request = KRRequest::newWithURL(c.page);
        bool handedOff = false;
        const auto handOff = [&](KRRequest&, const std::optional<KRResponse>&) { handedOff = true; };
        const std::string xpath =
            c.page.find("search=1") != std::string::npos ? "//form" : "//form[@id='login']";
        if (c.refused) {
            EXPECT_THROW(form->loadHTMLForRequest(request, xpath, nullptr, handOff),
                         KRHTMLFormRefusedException);
        } else {
            form->loadHTMLForRequest(request, xpath, nullptr, handOff);
        }
        EXPECT_EQ(handedOff, !c.refused);
    }
}

TEST(KRHTTPExceptionTest, ReasonsAndRenderings) {
    KRResponse busy;
    busy.statusCode = 429;
    EXPECT_EQ(KRHTTPException(busy).reason(), "Too many requests. Please try later.");
    busy.statusCode = 503;
    EXPECT_EQ(KRHTTPException(busy).reason(), "HTTP error. Status code: 503.");
    const KRHTTPRetryException retry(30);
    EXPECT_EQ(retry.name(), "http_delay");
    EXPECT_EQ(retry.reason(), "Server is busy. Try after delay.");
    EXPECT_EQ(retry.delay(), 30);
    EXPECT_EQ(KRSOAPException("x").name(), "soap");

    KRRequest request;
    request.method = "POST";
    request.url = "https://h.example/x";
    request.setHeader("Authorization", "Passport1.4 sign-in=me%40x.com,pwd=secret,OrgVerb=GET");
    request.setHeader("Content-Type", "text/xml");
    request.body = std::string("<a><b/></a>");
    const std::string text = request.prettyString();
    EXPECT_EQ(text.find("secret"), std::string::npos);
    EXPECT_EQ(text.find("me%40x.com"), std::string::npos);
    EXPECT_NE(text.find("sign-in=<your_account>,pwd=<your_password>,OrgVerb=GET"), std::string::npos);
    request.setHeader("Authorization", "Bearer abc.def");
    EXPECT_EQ(request.prettyString().find("abc.def"), std::string::npos);
    EXPECT_EQ(request.prettyString().rfind("POST 'https://h.example/x' HTTP/1.1\n", 0), 0u);
}

// Which answers the XML layer parses, by method, status, server and content
// type (a transport of the test's own hands over the answer).
TEST(KRXMLClientTest, WhenAnAnswerIsTakenForXML) {
    struct Case {
        const char* method;
        long status;
        const char* server;
        const char* type;
        bool expected;
        bool element;
    };
    const Case cases[] = {
        {"LOCK", 200, "", "", false, true},  // a lock answer is XML whatever it says
        {"LOCK", 200, "", "text/plain", true, true},
        {"LOCK", 423, "", "", false, false},       // outside 2xx: no
        {"GET", 200, "nginx", "", true, true},     // nginx without a type
        {"GET", 200, "Apache", "", false, false},  // not expected, no hint: no element
        {"GET", 200, "", "application/atom+xml", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.status) + " " + c.server + " " + c.type);
        struct Fixed : KRXMLClient {
            bool expected = true;
            bool xmlResponzExpectedForRequest(const KRRequest&) const override { return expected; }
        };
        auto client = std::make_shared<Fixed>();
        client->expected = c.expected;
        client->initWithRequestHandler([&](KRRequest&, const KRResponseHandler& handler) {
            KRResponse response;
            response.statusCode = c.status;
            if (*c.server) response.headers["Server"] = c.server;
            if (*c.type) response.headers["Content-Type"] = c.type;
            handler(response, kXML);
        });
        KRRequest request;
        request.method = c.method;
        KRXMLNodePtr root;
        client->onXMLRequest()(request, [&](const KRResponse&, const KRXMLNodePtr& r) { root = r; });
        EXPECT_EQ(bool(root), c.element);
    }
}
