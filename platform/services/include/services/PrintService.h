#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace services {

// Printing an image. The completion runs once, on the main queue, never inside the call, with whether
// the print job was accepted. Main thread only.
class PrintService {
public:
    using Completion = std::function<void(bool)>;

    virtual ~PrintService() = default;

    // True when a print could be handed over now (nothing is started to find out).
    virtual bool isPrintingAvailable() const = 0;
    virtual void printImage(const std::filesystem::path& image, Completion completion) = 0;

    // The program's service: a DesktopPrintService until replaced.
    static std::shared_ptr<PrintService> shared();
    // Replaces it (a RecordingPrintService in tests); null brings back the desktop one.
    static void setShared(std::shared_ptr<PrintService> service);
};

// Prints through CUPS: "lp <image file>", the path one argument. Needs a desktop session, lp on PATH and
// an existing file given by its absolute path; lp's exit status 0 means the job was accepted (with no
// printer lp fails, and so does the print).
class DesktopPrintService final : public PrintService {
public:
    bool isPrintingAvailable() const override;
    void printImage(const std::filesystem::path& image, Completion completion) override;
};

// A fake for tests: records each image and completes with the chosen answer.
class RecordingPrintService final : public PrintService {
public:
    void setAvailable(bool available) { m_available = available; }
    void setResult(bool printed) { m_result = printed; }
    const std::vector<std::filesystem::path>& images() const { return m_images; }

    bool isPrintingAvailable() const override { return m_available; }
    void printImage(const std::filesystem::path& image, Completion completion) override;

private:
    bool m_available{true};
    bool m_result{true};
    std::vector<std::filesystem::path> m_images;
};

} // namespace services
