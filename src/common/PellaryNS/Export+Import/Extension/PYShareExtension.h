#pragma once
// PYShareExtension: turns items shared from other programs into one inbox
// package, a folder "<UPPER GUID>.sepkg" in the inbox folder holding the item
// files and "contents.plist", an XML property list
//   {"timestamp": "yyyy-MM-dd_HH-mm-ss", "items": [{"public.file-url": ...}, ...]}
// that the application's importer reads later. The package is all the two
// sides share, so its file names and keys are kept as the importer expects.
//
// Outside input decides nothing about where files go: every file name (a
// server's suggested name, a shared file's name) is cut to one sanitised
// component and made unique in the package, so nothing is ever overwritten,
// "contents.plist" included. Downloads are capped as the bytes arrive, texts
// put into HTML are escaped, only files that were written are listed, and
// every call lists the items of all calls on the object so far.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/PellaryNS/Export+Import/Extension/PYShareItems.h"

// The optional keys of an item entry, shared with the importer.
class FileImportKey {
public:
    static std::string title() { return "title"; }
    static std::string webLink() { return "webLink"; }
    static std::string pdfMode() { return "mode"; }
};

class PYShareExtension : public std::enable_shared_from_this<PYShareExtension> {
public:
    // One entry of "items": keys to texts.
    using Item = std::map<std::string, std::string>;
    // Every attachment kind reports once: the item to list (or none), whether
    // the remaining attachments of the input item are skipped, and a message
    // (empty for none).
    using AttachmentCompletion =
        std::function<void(std::optional<Item> item, bool stop, std::string message)>;
    using Completion = std::function<void(const std::string& message)>;
    using DownloadCompletion =
        std::function<void(std::optional<std::string> fileURL, std::optional<KRError> error)>;
    using CheckCompletion = std::function<void(bool allowed, std::optional<KRError> error)>;

    // The largest local file accepted, and the bound below which a remote
    // resource is downloaded: 100 MiB.
    static constexpr uint64_t kMaxFileSize = 104'857'600;

    // A new object with a new package folder in the inbox folder (by default
    // the application group's "Library/Inbox"). A folder that cannot be made
    // is not reported here: the writes then fail one by one.
    static std::shared_ptr<PYShareExtension> create();
    static std::shared_ptr<PYShareExtension> createInFolder(const std::string& inboxFolder);

    const std::string& uuid() const { return uuid_; }
    // The package folder as a path and as a file URL.
    const std::string& rootPath() const { return rootPath_; }
    std::string rootUrl() const;
    std::optional<std::string> webSrc() const;
    std::optional<std::string> title() const;
    bool pdfPresent() const { return pdfPresent_; }

    void processInputItem(const PYExtensionItem& item, const Completion& completion);
    static bool onlyPDFPresent(const PYExtensionItem& item);

    bool processAttachment(const std::shared_ptr<PYItemProvider>& provider,
                           const AttachmentCompletion& completion);
    bool processAsWebPage(const std::shared_ptr<PYItemProvider>& provider,
                          const AttachmentCompletion& completion);
    bool processAsVideo(const std::shared_ptr<PYItemProvider>& provider,
                        const AttachmentCompletion& completion);
    bool processAsImage(const std::shared_ptr<PYItemProvider>& provider,
                        const AttachmentCompletion& completion);
    bool processAsFileURL(const std::shared_ptr<PYItemProvider>& provider,
                          const AttachmentCompletion& completion);
    bool processAsURL(const std::shared_ptr<PYItemProvider>& provider,
                      const AttachmentCompletion& completion);
    bool processAsPDF(const std::shared_ptr<PYItemProvider>& provider,
                      const AttachmentCompletion& completion);
    bool processAsPlainText(const std::shared_ptr<PYItemProvider>& provider,
                            const AttachmentCompletion& completion);

    // Checks the remote resource (an image below the size bound), downloads
    // it into the package and hands over the file's URL.
    void downloadFileFromURL(const std::string& url, const DownloadCompletion& completion);
    void checkFileTypeAndSizeForURL(const std::string& url, const CheckCompletion& completion);

    // Tests: a smaller bound, so that a capped download needs no 100 MiB.
    void setMaxFileSizeForTesting(uint64_t bytes) { maxFileSize_ = bytes; }

    // The web-page rewriting: root-relative links and sources get the root
    // address, protocol-relative sources the page's protocol.
    static std::string rewriteHTML(const std::string& html, const std::string& rootUrl,
                                   const std::string& urlProtocol);
    // A name that can only be one file inside the package: the last
    // component, without control characters, never "." or ".." or empty
    // (`fallback` then), at most 255 bytes.
    static std::string sanitisedFileName(const std::string& name, const std::string& fallback);
    static std::string fileURLForPath(const std::string& path);
    static std::optional<std::string> pathForFileURL(const std::string& url);
    static std::string escapeHTML(const std::string& text);

    // The unique-name rule: the name itself when free, else "<base> 2.<ext>"
    // up to 999 (returned even when taken; the write then fails).
    std::string uniqueDestinationPathForFileWithName(const std::string& name) const;

private:
    explicit PYShareExtension(const std::string& inboxFolder);

    using Results = std::shared_ptr<std::vector<Item>>;
    bool filterAttachments(const PYExtensionItem& item,
                           std::vector<std::shared_ptr<PYItemProvider>>& filtered);
    void processItemString(const PYExtensionItem& item, const Results& results);
    void recursiveProcessAttachments(
        std::shared_ptr<std::vector<std::shared_ptr<PYItemProvider>>> attachments, size_t index,
        Results results, bool stop, std::string message, Completion completion);
    void processMediaAsFileUrl(const std::shared_ptr<PYItemProvider>& provider, const std::string& kind,
                               const AttachmentCompletion& completion);
    std::optional<std::string> copyIntoPackage(const std::string& sourcePath);
    // A shared file named by a file URL: refused when too large, else copied
    // into the package. True when the completion has been called.
    bool deliverSharedFile(const PYShareValue& value, const AttachmentCompletion& completion);
    std::optional<std::string> writeIntoPackage(const std::string& name, const std::string& bytes);
    bool isFileTooLarge(const std::string& path) const;
    bool writeContents(const std::vector<Item>& items);
    Item itemForPath(const std::string& path) const;
    void setPage(const std::optional<std::string>& url, const std::optional<std::string>& title);

    std::string uuid_;
    std::string rootPath_;
    uint64_t maxFileSize_ = kMaxFileSize;
    std::atomic<bool> pdfPresent_{false};
    mutable std::mutex lock_;
    std::optional<std::string> webSrc_;
    std::optional<std::string> title_;
    // Every item listed so far, over all calls.
    std::vector<Item> items_;
};
