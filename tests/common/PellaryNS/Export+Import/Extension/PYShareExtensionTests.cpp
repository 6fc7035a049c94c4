// Inbox packages: the files and contents.plist each kind of shared item
// gives, read back from disk; downloads against a real server on 127.0.0.1.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "LoopbackServer.h"
#include "TestSupport.h"
#include "common/PellaryNS/Export+Import/Extension/PYShareExtension.h"

namespace fs = std::filesystem;
using Item = PYShareExtension::Item;

namespace {

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Contents {
    std::string timestamp;
    std::vector<Item> items;
};

// contents.plist as the importer would read it.
Contents readContents(const fs::path& package) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file((package / "contents.plist").c_str());
    EXPECT_TRUE(parsed) << parsed.description();
    Contents contents;
    const pugi::xml_node dict = doc.child("plist").child("dict");
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        const pugi::xml_node value = key.next_sibling();
        if (std::string(key.text().get()) == "timestamp") contents.timestamp = value.text().get();
        if (std::string(key.text().get()) == "items") {
            EXPECT_STREQ(value.name(), "array");
            for (pugi::xml_node entry = value.child("dict"); entry; entry = entry.next_sibling("dict")) {
                Item item;
                for (pugi::xml_node k = entry.child("key"); k; k = k.next_sibling("key"))
                    item[k.text().get()] = k.next_sibling("string").text().get();
                contents.items.push_back(item);
            }
        }
    }
    return contents;
}

std::string fileName(const Item& item) {
    auto found = item.find("public.file-url");
    if (found == item.end()) return "";
    return fs::path(*PYShareExtension::pathForFileURL(found->second)).filename().string();
}

std::vector<std::string> fileNames(const Contents& contents) {
    std::vector<std::string> names;
    for (const Item& item : contents.items) names.push_back(fileName(item));
    return names;
}

// The package's files, hidden ones too, sorted.
std::vector<std::string> packageFiles(const fs::path& package) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(package))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::shared_ptr<PYItemProvider> provider(std::vector<std::string> types, PYShareValue value) {
    return PYItemProvider::withValue(std::move(types), std::move(value));
}

std::shared_ptr<PYItemProvider> failing(std::vector<std::string> types, const std::string& description) {
    return std::make_shared<PYItemProvider>(
        std::move(types),
        [description](const std::string&, const PYItemProvider::LoadCompletion& completion) {
            completion(std::monostate{}, KRError::newWithString(description));
        });
}

std::shared_ptr<PYShareDictionary> page(std::map<std::string, PYShareValue> results) {
    auto inner = std::make_shared<PYShareDictionary>();
    inner->values = std::move(results);
    auto outer = std::make_shared<PYShareDictionary>();
    outer->values[kPYPagePreprocessingResultsKey] = inner;
    return outer;
}

PYShareURL fileURL(const fs::path& path) {
    return PYShareURL{PYShareExtension::fileURLForPath(path.string())};
}

// A digit-for-digit number in a generated name ("WebClip 12.html" -> 12).
std::regex numbered(const std::string& prefix, const std::string& extension) {
    return std::regex(prefix + " [0-9]+\\." + extension);
}

class ShareExtensionTest : public ::testing::Test {
protected:
    std::shared_ptr<PYShareExtension> make() {
        return PYShareExtension::createInFolder((temp / "Inbox").string());
    }
    std::string process(const std::shared_ptr<PYShareExtension>& extension, const PYExtensionItem& item) {
        std::promise<std::string> done;
        extension->processInputItem(item, [&](const std::string& message) { done.set_value(message); });
        auto future = done.get_future();
        EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        return future.get();
    }
    fs::path source(const std::string& name, const std::string& bytes = "data") {
        fs::create_directories(temp / "src");
        std::ofstream(temp / "src" / name, std::ios::binary) << bytes;
        return temp / "src" / name;
    }
    TestSupport::TempDir temp;
};

TEST_F(ShareExtensionTest, APackageIsAnUpperCaseGuidFolderWithAContentsList) {
    auto extension = make();
    EXPECT_TRUE(std::regex_match(extension->uuid(),
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")));
    EXPECT_EQ(fs::path(extension->rootPath()), temp / "Inbox" / (extension->uuid() + ".sepkg"));
    EXPECT_TRUE(fs::is_directory(extension->rootPath()));

    // Empty text and no attachments: an empty list and no message.
    EXPECT_EQ(process(extension, {}), "");
    const Contents empty = readContents(extension->rootPath());
    EXPECT_TRUE(empty.items.empty());
    EXPECT_TRUE(std::regex_match(empty.timestamp, std::regex("\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}")));

    // Text alone gives "Text 1.txtstr".
    auto second = make();
    EXPECT_EQ(process(second, {"shared words", {}}), "");
    const Contents text = readContents(second->rootPath());
    ASSERT_EQ(fileNames(text), std::vector<std::string>{"Text 1.txtstr"});
    EXPECT_EQ(text.items[0].at("public.file-url"), "file://" + second->rootPath() + "/Text%201.txtstr");
    EXPECT_EQ(readText(fs::path(second->rootPath()) / "Text 1.txtstr"), "shared words");
}

TEST_F(ShareExtensionTest, AWebPageIsTheOnlyAttachmentProcessedAndDropsTheText) {
    auto extension = make();
    const PYExtensionItem item{
        "text that is dropped",
        {provider({PYShareType::kPNG}, PYShareImage{"png"}),
         provider({PYShareType::kPropertyList},
                  page({{"innerHTML",
                         std::string("<a href=\"/a\">x</a><img src=\"/i.png\"><img src=\"//cdn/j.png\">")},
                        {"rootUrl", std::string("https://site.example/")},
                        {"urlProtocol", std::string("https:")},
                        {"processed", true},
                        {"url", std::string("https://site.example/page")},
                        {"title", std::string("A page")}}))}};
    EXPECT_EQ(process(extension, item), "");
    const Contents contents = readContents(extension->rootPath());
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_TRUE(std::regex_match(fileName(contents.items[0]), numbered("WebClip", "html")));
    EXPECT_EQ(contents.items[0].at("title"), "A page");
    EXPECT_EQ(contents.items[0].at("webLink"), "https://site.example/page");
    EXPECT_EQ(readText(*PYShareExtension::pathForFileURL(contents.items[0].at("public.file-url"))),
              "<a href=\"https://site.example/a\">x</a><img src=\"https://site.example/i.png\">"
              "<img src=\"https://cdn/j.png\">");
    EXPECT_EQ(packageFiles(extension->rootPath()).size(), 2u);  // the clip and the list
    EXPECT_EQ(extension->webSrc(), "https://site.example/page");
    EXPECT_EQ(extension->title(), "A page");
}

TEST_F(ShareExtensionTest, WebPageRewritingAndEscaping) {
    struct Case {
        std::string html, root, protocol, expected;
    };
    const std::vector<Case> cases = {
        {"<a href=\"/x\">", "http://h/", "http:", "<a href=\"http://h/x\">"},
        {"<img src=\"/p.png\"><img src=\"/q.png\">", "http://h/",
         "http:", "<img src=\"http://h/p.png\"><img src=\"http://h/q.png\">"},
        // Protocol-relative: only the protocol is put in front.
        {"<img src=\"//cdn/p.png\">", "http://h/", "https:", "<img src=\"https://cdn/p.png\">"},
        {"<img src=\"/\">", "http://h/", "http:", "<img src=\"http://h/\">"},
        {"<img src=\"rel.png\">", "http://h/", "http:", "<img src=\"rel.png\">"},
        // Addresses never leave the attribute they are put into.
        {"<img src=\"/p\">", "http://h/\"><script>",
         "http:", "<img src=\"http://h/&quot;&gt;&lt;script&gt;p\">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PYShareExtension::rewriteHTML(c.html, c.root, c.protocol), c.expected);

    // A page the script did not process becomes an escaped link.
    auto extension = make();
    EXPECT_EQ(process(extension, {"",
                                  {provider({PYShareType::kPropertyList},
                                            page({{"url", std::string("http://h/?a=1&b='2'")},
                                                  {"title", std::string("<script>x</script>")}}))}}),
              "");
    const Contents contents = readContents(extension->rootPath());
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_EQ(contents.items[0].at("title"), "<script>x</script>");
    EXPECT_EQ(contents.items[0].count("webLink"), 0u);
    EXPECT_EQ(readText(*PYShareExtension::pathForFileURL(contents.items[0].at("public.file-url"))),
              "<a href='http://h/?a=1&amp;b=&#39;2&#39;'>&lt;script&gt;x&lt;/script&gt;</a>");

    // Processed without HTML: nothing listed and the rest skipped.
    auto bare = make();
    EXPECT_EQ(process(bare, {"",
                             {provider({PYShareType::kPropertyList}, page({{"processed", true}})),
                              provider({PYShareType::kPlainText}, std::string("x"))}}),
              "");
    EXPECT_TRUE(readContents(bare->rootPath()).items.empty());

    // A loaded value that is no dictionary.
    auto odd = make();
    EXPECT_EQ(process(odd, {"", {provider({PYShareType::kPropertyList}, std::string("?"))}}),
              "unexpected result");
}

TEST_F(ShareExtensionTest, SharedFilesGetUniqueNamesAndNeverReplaceTheList) {
    auto extension = make();
    const fs::path f = source("f.ext", "one");
    const fs::path bare = source("f", "two");
    const fs::path list = source("contents.plist", "not the list");
    const PYExtensionItem item{
        "",
        {provider({PYShareType::kFileURL}, fileURL(f)), provider({PYShareType::kFileURL}, fileURL(f)),
         provider({PYShareType::kFileURL}, fileURL(bare)), provider({PYShareType::kFileURL}, fileURL(bare)),
         provider({PYShareType::kFileURL}, fileURL(list))}};
    EXPECT_EQ(process(extension, item), "");
    const Contents contents = readContents(extension->rootPath());
    EXPECT_EQ(fileNames(contents),
              (std::vector<std::string>{"f.ext", "f 2.ext", "f", "f 2", "contents 2.plist"}));
    EXPECT_EQ(readText(fs::path(extension->rootPath()) / "f 2.ext"), "one");
    EXPECT_EQ(readText(fs::path(extension->rootPath()) / "contents 2.plist"), "not the list");
    for (const Item& i : contents.items)
        EXPECT_EQ(i.count("mode"), 0u);  // a PDF file would be copied as a file

    // Names from outside are cut to one harmless component.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"../../etc/passwd", "passwd"},
        {"a\\b.png", "b.png"},
        {"..", "x"},
        {"", "x"},
        {"tab\tname", "tabname"},
        {" spaced ", "spaced"},
        {"/", "x"},
        {std::string(300, 'n') + ".png", std::string(251, 'n') + ".png"},
    };
    for (const auto& [name, expected] : names)
        EXPECT_EQ(PYShareExtension::sanitisedFileName(name, "x"), expected);
}

TEST_F(ShareExtensionTest, TheSizeLimitIsOneHundredMebibytes) {
    const fs::path exact = source("exact.bin", "");
    fs::resize_file(exact, 104'857'600);
    const fs::path over = source("over.bin", "");
    fs::resize_file(over, 104'857'601);

    auto extension = make();
    EXPECT_EQ(process(extension, {"", {provider({PYShareType::kFileURL}, fileURL(exact))}}), "");
    EXPECT_EQ(fs::file_size(fs::path(extension->rootPath()) / "exact.bin"), 104'857'600u);

    // Films, the media fallback and file URLs all refuse the larger file.
    auto movie = std::make_shared<PYItemProvider>(
        std::vector<std::string>{PYShareType::kMovie, PYShareType::kFileURL},
        [&](const std::string&, const PYItemProvider::LoadCompletion& completion) {
            completion(fileURL(over), std::nullopt);
        });
    for (const auto& attachment : {provider({PYShareType::kFileURL}, fileURL(over)), movie}) {
        auto refused = make();
        EXPECT_EQ(process(refused, {"", {attachment}}), "File is too large!");
        EXPECT_TRUE(readContents(refused->rootPath()).items.empty());
        EXPECT_EQ(packageFiles(refused->rootPath()), std::vector<std::string>{"contents.plist"});
    }
}

TEST_F(ShareExtensionTest, KindsDispatchInOrderAndReportTheirMessages) {
    const fs::path film = source("clip.mov", "film");
    const fs::path pdf = source("doc.pdf", "%PDF");
    // A live photo offers a film too, but goes through the image kind.
    auto live = std::make_shared<PYItemProvider>(
        std::vector<std::string>{PYShareType::kLivePhoto, PYShareType::kMovie, PYShareType::kJPEG},
        [&](const std::string& type, const PYItemProvider::LoadCompletion& completion) {
            if (type == PYShareType::kImage)
                completion(PYShareImage{"live png"}, std::nullopt);
            else
                completion(fileURL(film), std::nullopt);
        });
    auto extension = make();
    const PYExtensionItem item{
        "words",
        {live, provider({"public.mpeg-4"}, fileURL(film)),
         provider({"org.example.unknown"}, std::string("?")), failing({PYShareType::kPNG}, "no pixels"),
         provider({PYShareType::kPDF}, PYShareData{"%PDF-1.4"}),
         provider({PYShareType::kPDF}, fileURL(pdf))}};
    // The failed image's message is the last one reported.
    EXPECT_EQ(process(extension, item), "no pixels");
    const Contents contents = readContents(extension->rootPath());
    const std::vector<std::string> names = fileNames(contents);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "Text 1.txtstr");
    EXPECT_TRUE(std::regex_match(names[1], numbered("Image", "png")));
    EXPECT_EQ(names[2], "clip.mov");
    EXPECT_TRUE(std::regex_match(names[3], numbered("Pdf file", "pdf")));
    EXPECT_EQ(names[4], "doc.pdf");
    EXPECT_EQ(contents.items[3].at("mode"), "0");
    EXPECT_EQ(contents.items[4].at("mode"), "0");

    // A file that cannot be copied stops the item; the film before it, whose
    // copy also failed, did not.
    auto stopping = make();
    const PYExtensionItem broken{"",
                                 {provider({PYShareType::kMovie}, fileURL(temp / "gone.mov")),
                                  provider({PYShareType::kFileURL}, fileURL(temp / "gone.txt")),
                                  provider({PYShareType::kPlainText, PYShareType::kFileURL}, fileURL(film))}};
    EXPECT_EQ(process(stopping, broken), "Could not read the shared file");
    EXPECT_TRUE(readContents(stopping->rootPath()).items.empty());

    EXPECT_TRUE(PYShareExtension::onlyPDFPresent({"", {provider({PYShareType::kPDF}, PYShareData{"x"})}}));
    EXPECT_FALSE(PYShareExtension::onlyPDFPresent({"",
                                                   {provider({PYShareType::kPDF}, PYShareData{"x"}),
                                                    provider({PYShareType::kPDF}, PYShareData{"y"})}}));
}

TEST_F(ShareExtensionTest, ImagesGivenAsDataAreStoredAsPNG) {
    // A 1x1 GIF: decoded and stored as PNG.
    const std::string gif(
        "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00"
        "\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
        "D\x01\x00;",
        43);
    auto extension = make();
    EXPECT_EQ(process(extension, {"", {provider({PYShareType::kGIF}, PYShareData{gif})}}), "");
    const Contents contents = readContents(extension->rootPath());
    ASSERT_EQ(contents.items.size(), 1u);
    EXPECT_TRUE(std::regex_match(fileName(contents.items[0]), numbered("Image", "png")));
    const std::string png =
        readText(*PYShareExtension::pathForFileURL(contents.items[0].at("public.file-url")));
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    // Data that is no picture falls back to a file URL, and there is none.
    auto broken = make();
    EXPECT_EQ(process(broken, {"", {provider({PYShareType::kJPEG}, PYShareData{"not a picture"})}}),
              "Could not read the shared image");
    EXPECT_TRUE(readContents(broken->rootPath()).items.empty());
}

TEST_F(ShareExtensionTest, PlainTextIsWrittenOnlyWhenAsked) {
    auto extension = make();
    std::optional<Item> reported;
    EXPECT_FALSE(extension->processAsPlainText(provider({PYShareType::kPNG}, std::string("x")),
                                               [&](std::optional<Item>, bool, std::string) { FAIL(); }));
    EXPECT_TRUE(extension->processAsPlainText(provider({PYShareType::kPlainText}, std::string("plain words")),
                                              [&](std::optional<Item> item, bool stop, std::string message) {
                                                  reported = item;
                                                  EXPECT_FALSE(stop);
                                                  EXPECT_EQ(message, "");
                                              }));
    ASSERT_TRUE(reported);
    EXPECT_TRUE(std::regex_match(fileName(*reported), numbered("Text", "txt")));
    EXPECT_EQ(readText(*PYShareExtension::pathForFileURL(reported->at("public.file-url"))), "plain words");
    // Plain text is not one of the kinds an input item's attachments are
    // offered to.
    EXPECT_EQ(process(extension, {"", {provider({PYShareType::kPlainText}, std::string("y"))}}), "");
    EXPECT_TRUE(readContents(extension->rootPath()).items.empty());
}

TEST_F(ShareExtensionTest, ASecondCallKeepsTheFirstCallsItemsListed) {
    auto extension = make();
    EXPECT_EQ(process(extension, {"first", {}}), "");
    EXPECT_EQ(process(extension, {"second", {provider({PYShareType::kFileURL}, fileURL(source("b.txt")))}}),
              "");
    const Contents contents = readContents(extension->rootPath());
    EXPECT_EQ(fileNames(contents), (std::vector<std::string>{"Text 1.txtstr", "Text 1 2.txtstr", "b.txt"}));
    EXPECT_EQ(readText(fs::path(extension->rootPath()) / "Text 1.txtstr"), "first");
    EXPECT_EQ(readText(fs::path(extension->rootPath()) / "Text 1 2.txtstr"), "second");
}

TEST_F(ShareExtensionTest, OnlyWrittenFilesAreListed) {
    auto extension = make();
    // A file where the package folder was: nothing can be written into it
    // (a read-only folder would not stop a privileged test run).
    const fs::path root = extension->rootPath();
    fs::remove(root);
    std::ofstream(root) << "in the way";
    const std::string message = process(
        extension, {"text", {provider({PYShareType::kPropertyList}, page({{"url", std::string("u")}}))}});
    EXPECT_EQ(message, "Could not save the shared items");
    fs::remove(root);
    fs::create_directory(root);
    EXPECT_EQ(process(extension, {}), "");
    EXPECT_TRUE(readContents(root).items.empty());
    EXPECT_EQ(packageFiles(root), std::vector<std::string>{"contents.plist"});
}

TEST_F(ShareExtensionTest, NameCountersHoldAcrossThreads) {
    constexpr int kThreads = 6, kEach = 20;
    std::vector<std::shared_ptr<PYShareExtension>> extensions;
    for (int t = 0; t < kThreads; ++t) extensions.push_back(make());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            PYExtensionItem item;
            for (int i = 0; i < kEach; ++i)
                item.attachments.push_back(provider({PYShareType::kPNG}, PYShareImage{"p"}));
            extensions[t]->processInputItem(item, [](const std::string&) {});
        });
    for (auto& thread : threads) thread.join();
    std::set<std::string> names;
    for (const auto& extension : extensions)
        for (const std::string& name : fileNames(readContents(extension->rootPath()))) names.insert(name);
    EXPECT_EQ(names.size(), static_cast<size_t>(kThreads * kEach));
}

// ------------------------------------------------------------------ downloads

LoopbackServer::Answer image(const std::string& method, uint64_t announced, std::string body,
                             std::vector<std::pair<std::string, std::string>> extra = {}) {
    LoopbackServer::Answer answer;
    answer.headers = {{"Content-Type", "image/png"}};
    if (method == "HEAD") answer.headers.push_back({"Content-Length", std::to_string(announced)});
    for (auto& header : extra) answer.headers.push_back(header);
    answer.body = std::move(body);
    return answer;
}

class ShareDownloadTest : public ShareExtensionTest {
protected:
    LoopbackServer server{[](const std::string& method, const std::string& path) -> LoopbackServer::Answer {
        if (path == "/pic.png") return image(method, 3, "PNG");
        if (path == "/named")
            return image(method, 3, "PNG",
                         {{"Content-Disposition", "attachment; filename=\"../../contents.plist\""}});
        if (path == "/evil")
            return image(method, 3, "PNG", {{"Content-Disposition", "attachment; filename=../../x.png"}});
        if (path == "/exact") return image(method, 104'857'600, "PNG");
        if (path == "/below") return image(method, 104'857'599, "PNG");
        if (path == "/liar") {
            // Announces 10 bytes, sends more than the bound.
            LoopbackServer::Answer answer = image(method, 10, "");
            answer.bodyBytes = 2 << 20;
            return answer;
        }
        if (path.rfind("/page", 0) == 0) {
            LoopbackServer::Answer answer;
            answer.headers = {{"Content-Type", "text/html"}};
            answer.body = "<html></html>";
            return answer;
        }
        return LoopbackServer::Answer{"404 Not Found", {}, "", 0};
    }};

    std::pair<std::string, Contents> share(const std::string& path,
                                           uint64_t limit = PYShareExtension::kMaxFileSize) {
        auto extension = make();
        extension->setMaxFileSizeForTesting(limit);
        const std::string message =
            process(extension, {"", {provider({PYShareType::kURL}, PYShareURL{server.url(path)})}});
        EXPECT_EQ(message, "");
        // No partial download is ever left behind.
        for (const std::string& name : packageFiles(extension->rootPath()))
            EXPECT_NE(name.rfind(".download", 0), 0u) << name;
        return {extension->rootPath(), readContents(extension->rootPath())};
    }
};

TEST_F(ShareDownloadTest, AnImageIsDownloadedUnderASafeUniqueName) {
    auto [root, contents] = share("/pic.png");
    ASSERT_EQ(fileNames(contents), std::vector<std::string>{"pic.png"});
    EXPECT_EQ(readText(fs::path(root) / "pic.png"), "PNG");
    EXPECT_EQ(server.requests().front(), "HEAD /pic.png");

    // A server naming contents.plist or a path outside gets neither.
    auto [named, namedContents] = share("/named");
    EXPECT_EQ(fileNames(namedContents), std::vector<std::string>{"contents 2.plist"});
    auto [evil, evilContents] = share("/evil");
    EXPECT_EQ(fileNames(evilContents), std::vector<std::string>{"x.png"});
    EXPECT_FALSE(fs::exists(temp / "x.png"));
    EXPECT_FALSE(fs::exists(temp / "Inbox" / "x.png"));
}

TEST_F(ShareDownloadTest, LinksThatAreNoSmallImagesBecomeLinkFiles) {
    struct Case {
        std::string path;
        bool downloaded;
        uint64_t limit = PYShareExtension::kMaxFileSize;
    };
    const std::vector<Case> cases = {
        {"/below", true},           {"/exact", false},  // announced exactly the limit
        {"/page?a=1&b='x'", false},                     // not an image
        {"/missing", false},                            // an error answer
        {"/liar", false, 1 << 20},  // sends more than it announced, and more than the bound
        {"/liar", true, 4 << 20},   // more than it announced, but within the bound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto [root, contents] = share(c.path, c.limit);
        ASSERT_EQ(contents.items.size(), 1u);
        const std::string name = fileName(contents.items[0]);
        if (c.downloaded) {
            EXPECT_EQ(name, c.path.substr(1) + ".png");
            continue;
        }
        EXPECT_TRUE(std::regex_match(name, numbered("WebLink", "html"))) << name;
        std::string escaped = server.url(c.path);
        escaped = std::regex_replace(escaped, std::regex("&"), "&amp;");
        escaped = std::regex_replace(escaped, std::regex("'"), "&#39;");
        EXPECT_EQ(readText(fs::path(root) / name), "<a href=\"" + escaped + "\">" + escaped + "</a>");
    }
}

TEST_F(ShareDownloadTest, TheShareCommandWritesOnePackage) {
    const fs::path file = source("note.txt", "hello");
    const std::string command = "XDG_DATA_HOME='" + (temp / "data").string() +
                                "' " PELLARY_SHARE_PROGRAM " '" + file.string() + "' '" +
                                server.url("/pic.png") + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    const fs::path package = output;
    EXPECT_EQ(package.parent_path().filename(), "Inbox");
    EXPECT_EQ(package.extension(), ".sepkg");
    EXPECT_TRUE(fs::path(package).string().rfind((temp / "data").string(), 0) == 0) << output;
    EXPECT_EQ(fileNames(readContents(package)), (std::vector<std::string>{"note.txt", "pic.png"}));

    // Something that is neither a file nor a web address is refused.
    const int refused =
        std::system((PELLARY_SHARE_PROGRAM " '" + (temp / "none").string() + "' 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(refused), 2);
}

}  // namespace
