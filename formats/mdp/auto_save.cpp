/*
 * Copies a document to disk in steps driven by a timer, then packs the result and can load it
 * back. RunAutoSaveTick calls Step in a loop. Step asks IsDue first, then opens the binary part,
 * encodes the layer at m_nextLayer, or writes the XML part and closes. The open writer,
 * m_nextLayer and the history's change counter carry a cycle from one tick to the next. Once
 * m_failed is set, no later step is due.
 */
#include "formats/mdp/auto_save.h"

#include <tinyxml.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "base/io/file.h"
#include "base/io/xml_attr.h"
#include "base/system/alloc_fault.h"
#include "base/system/clock.h"
#include "engine/document/document.h"
#include "engine/history/undo.h"
#include "engine/layer/layer.h"
#include "formats/mdp/mdp_blocks.h"
#include "formats/mdp/mdp_file.h"
#include "formats/mdp/mdp_pack.h"
#include "formats/mdp/mdp_xml.h"

namespace neet {

const wchar_t* const kAutoSaveXml = L"auto_save.mdi";
const wchar_t* const kAutoSaveBinary = L"auto_save.mdibin";
const wchar_t* const kAutoSaveMdp = L"auto_save.mdp";
const wchar_t* const kAutoSaveInfo = L"auto_save_path.xml";

CAutoSave::CAutoSave(TAutoSaveClock clock) : m_clock(std::move(clock)) {
    if (!m_clock) m_clock = [] { return GetTimeMs(); };
    m_timerStart = m_lastInput = m_cycleStart = Now();
}

CAutoSave::~CAutoSave() {
    CloseWriter();
}

void CAutoSave::CloseWriter() {
    if (m_writer) m_writer->Close();
    m_writer.reset();
}

bool CAutoSave::OpenWriter(const std::wstring& binaryPath) {
    CloseWriter();
    m_writer.reset(new CPackWriter);
    return m_writer->Open(binaryPath);
}

bool CAutoSave::CheckMemory() {
    // The probe is freed at once, so it reserves nothing: it only shows that 32 MiB could be had
    // just before the encoding.
    void* probe = AllocationAllowed() ? std::malloc(size_t(kAutoSaveMemoryProbe)) : nullptr;
    if (probe) {
        std::free(probe);
        return true;
    }
    m_failed = true;
    CloseWriter();
    return false;
}

bool CAutoSave::IsDue(const CMangaEngine& document, const CMangaUndo& history) {
    if (m_failed) return false;
    // The counter is compared before the timer starts, so the wait for the next copy cannot begin
    // until something has changed.
    if (m_hasSaved && history.changeCounter == m_savedState) return false;
    const int64_t now = Now();
    // The wait runs from this check, not from the edit. With a first check at 10000, steps are due
    // from 70000, provided the last input was at 65000 or earlier. The timer keeps running through
    // the cycle, so later steps wait only for idle time.
    if (!m_timerRunning) {
        m_timerRunning = true;
        m_timerStart = now;
    }
    if (now - m_timerStart < kAutoSaveDelayMs) return false;
    if (now - m_lastInput < kAutoSaveIdleMs) return false;
    // A step between the events of a stroke would copy a half-drawn layer.
    if (m_busy && m_busy()) return false;
    if (document.IsModified()) return true;
    // A document saved in mid-cycle needs no copy. Dropping the cycle makes the next one reopen
    // the binary part and begin again at layer 0.
    m_cycleRunning = false;
    return false;
}

int CAutoSave::Step(CMangaEngine& document, const CMangaUndo& history, const std::wstring& xmlPath,
                    const std::wstring& binaryPath, int compress) {
    if (!IsDue(document, history)) return kAutoSaveNotDue;
    const uint64_t state = history.changeCounter;
    // A moved counter means the layers already encoded belong to an older state, so the binary
    // part is truncated and the cycle restarts.
    if (!m_cycleRunning || state != m_cycleState) {
        // A copy without its layer blocks would replace a good one: a binary part that cannot
        // be created ends auto-saving for this canvas.
        m_cycleRunning = false;
        if (!OpenWriter(binaryPath)) {
            m_failed = true;
            CloseWriter();
            return kAutoSaveCancelled;
        }
        m_cycleRunning = true;
        m_cycleState = state;
        m_nextLayer = 0;
        m_encodeTime = 0;
        m_cycleStart = Now();
        return kAutoSaveBegan;
    }

    MDPSaveOptions options;
    // Any nonzero value becomes 1 before narrowing; a plain cast would turn 256 into 0.
    options.compress = uint8_t(compress == 0 ? 0 : 1);
    if (m_nextLayer < document.GetLayers()->GetCount()) {
        if (!CheckMemory()) return kAutoSaveCancelled;
        const int64_t started = Now();
        const CMangaLayer* layer = document.GetLayer(m_nextLayer);
        bool ok = layer != nullptr;
        // Chunks are named by layer index, which holds only while the counter stands still. A
        // missing layer or a failed image block skips the mask block.
        ok = ok && WriteLayerImageBlock(*m_writer, kMDPBinTiles, MdpLayerImageChunk(m_nextLayer),
                                        *layer, options);
        ok = ok && WriteLayerMaskBlock(*m_writer, kMDPBinTiles, MdpLayerMaskChunk(m_nextLayer),
                                       *layer, options);
        if (!ok || m_writer->HasFailed()) {
            m_failed = true;
            CloseWriter();
            return kAutoSaveCancelled;
        }
        ++m_nextLayer;
        m_encodeTime += Now() - started;
        return kAutoSaveLayerWritten;
    }

    if (!CheckMemory()) return kAutoSaveCancelled;
    // The layer blocks are already in this writer, so the images are left out and the remaining
    // data joins the same file.
    options.writeImages = 0;
    options.writer = m_writer.get();
    const bool written = WriteMDPParts(document, xmlPath, options);
    // Closed before either result is tested, so the file is released even when writing the parts
    // failed.
    const bool closed = m_writer->Close();
    m_writer.reset();
    if (!written || !closed) {
        m_failed = true;
        return kAutoSaveCancelled;
    }
    m_cycleRunning = true;
    m_cycleState = m_savedState = state;
    m_hasSaved = true;
    // The next change has to wait the full delay again.
    m_timerRunning = false;
    m_nextLayer = -1;
    m_timerStart = m_lastInput = Now();
    return kAutoSaveComplete;
}

bool WriteAutoSavePath(const std::wstring& infoPath, const std::wstring& title) {
    TiXmlDocument xml;
    // The document takes ownership of linked nodes, so neither the declaration nor the root is
    // deleted here.
    xml.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement* root = new TiXmlElement("Zaduda");
    SetAttributeWString(root, "path", title);
    xml.LinkEndChild(root);
    TiXmlPrinter printer;
    xml.Accept(&printer);
    const std::string& text = printer.Str();
    FILE* f = OpenFileW(infoPath, L"wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first in the expression so that it runs even after a short write; it also
    // reports buffered data that could not be written.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

std::wstring ReadAutoSavePath(const std::wstring& infoPath) {
    CFileBuffer file;
    TiXmlDocument xml;
    if (!file.Load(infoPath) ||
        !ParseMdpXml(xml, std::string(reinterpret_cast<const char*>(file.GetData()),
                                      size_t(file.GetSize()))))
        return L"Untitled";
    const TiXmlElement* root = xml.FirstChildElement("Zaduda");
    if (!root) return L"Untitled";
    return GetAttributeWString(root, "path");
}

bool PackAutoSave(const std::wstring& xmlPath, const std::wstring& binaryPath,
                  const std::wstring& mdpPath) {
    return PackMDPReplacing(xmlPath, binaryPath, mdpPath) == kMDPResultOk;
}

bool CAutoSaveMerge::Start(const std::wstring& xmlPath, const std::wstring& binaryPath,
                           const std::wstring& mdpPath, TAutoSavePack pack) {
    if (IsRunning()) return false;
    if (!pack) pack = PackAutoSave;
    try {
        // The paths are captured by value because the worker may outlive the caller's strings.
        // Without launch::async the task could be deferred, and IsDone would then never see it
        // ready.
        m_result = std::async(std::launch::async, [xmlPath, binaryPath, mdpPath, pack] {
            return pack(xmlPath, binaryPath, mdpPath);
        });
    } catch (const std::exception&) {
        // No thread or no memory for its state.
        return false;
    }
    return true;
}

bool CAutoSaveMerge::IsDone() const {
    return IsRunning() && m_result.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void CAutoSaveMerge::WaitUntilDone() const {
    if (IsRunning()) m_result.wait();
}

bool CAutoSaveMerge::TakeResult() {
    // get() empties the future, so IsRunning turns false and Start is accepted again.
    return IsRunning() && m_result.get();
}

void RemoveAutoSaveFiles(const std::wstring& folder) {
    for (const wchar_t* name : {kAutoSaveXml, kAutoSaveBinary, kAutoSaveMdp, kAutoSaveInfo})
        RemoveFile(folder + name);
}

int RunAutoSaveTick(CAutoSave& autoSave, CMangaEngine& document, const CMangaUndo& history,
                    const std::wstring& folder) {
    const std::wstring xml = folder + kAutoSaveXml;
    const std::wstring binary = folder + kAutoSaveBinary;
    const int64_t encodedBefore = autoSave.GetEncodeTime();
    int result = kAutoSaveNotDue;
    for (;;) {
        result = autoSave.Step(document, history, xml, binary, 0);
        if (result != kAutoSaveLayerWritten) break;
        // The encoding time adds up over the whole cycle, hence the difference: from 250, layers
        // ending at 290 and 360 give 40, then 110, which stops the loop. The test follows the
        // layer, so one large layer can overrun the budget.
        if (autoSave.GetEncodeTime() - encodedBefore >= kAutoSaveTickBudgetMs) break;
    }
    if (result == kAutoSaveComplete) {
        WriteAutoSavePath(folder + kAutoSaveInfo, document.GetTitle());
        // Step has closed both parts by now, so the packer reads finished files.
        PackAutoSave(xml, binary, folder + kAutoSaveMdp);
    } else if (result == kAutoSaveCancelled) {
        RemoveAutoSaveFiles(folder);
    }
    return result;
}

bool LoadAutoSave(CMangaEngine& document, const std::wstring& folder, MDPLoadOptions& options) {
    options = MDPLoadOptions::ForOpening();
    if (!LoadMDP(document, folder + kAutoSaveMdp, options, nullptr)) return false;
    document.SetTitle(ReadAutoSavePath(folder + kAutoSaveInfo));
    // The recovered content counts as unsaved; IsDue also needs this mark before it lets a new
    // copy be made.
    document.SetModified();
    return true;
}

}  // namespace neet
