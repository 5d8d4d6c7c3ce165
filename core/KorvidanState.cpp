// The plug-in state document, preset files and their versions.

#include "core/Korvidan.h"

#include "core/Constants.h"
#include "core/XmlTags.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

namespace korvix
{

namespace
{
// A document write: the framework writes to a temporary file and renames it over the
// target, so a failed write leaves the previous file whole.
bool writeDocument (const juce::XmlElement& root, const juce::File& file)
{
    return file != juce::File() && root.writeTo (file, juce::XmlElement::TextFormat());
}

// Relative paths would resolve against the host's working folder.
juce::File fileAt (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Our documents nest four elements deep. The framework's parser recurses once per level,
// and a few tens of kilobytes of nested tags exhaust a thread's stack.
constexpr int maximumDocumentDepth = 64;

// Reads markup as the framework's parser does, so that both see the same elements: one scan
// for what that parser cannot read safely.
class MarkupScan
{
public:
    MarkupScan (const char* text, size_t length) : p (text), end (text + length) {}

    // False for a processing instruction after the XML declaration (the parser never returns
    // from one that text follows inside an element), a document type (its entities expand
    // without limit), elements nested deeper than the bound, and anything whose reading by
    // the parser this scan cannot follow exactly: it would not count the same depth. Stops
    // where the parser stops reading: after the root element, or where markup is left open
    // (the parser then fails).
    bool isSafe()
    {
        skipSpace();
        if (startsWith ("<?xml") && ! skipPast (5, "?>"))
            return false;

        int depth = 0;
        while (p < end)
        {
            if (*p == '&' && depth > 0)
            {
                if (! skipEntity())
                    return false;
                continue;
            }
            if (*p != '<')
            {
                ++p;
                continue;
            }

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (depth > 0 && startsWith ("<![CDATA["))
            {
                if (! skipPast (9, "]]>"))
                    return false;
            }
            else if (startsWith ("</"))
            {
                if (depth == 0)
                    return false;
                // Without a '>' the parser closes every open element here.
                if (! skipPast (2, ">") || --depth == 0)
                    return true;
            }
            else
            {
                bool opened = false;
                if (! readTag (opened))
                    return false;
                if (! opened && depth == 0)
                    return true;
                if (opened && ++depth > maximumDocumentDepth)
                    return false;
            }
        }
        return depth == 0;
    }

private:
    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }
    static bool isDigit (char c) { return c >= '0' && c <= '9'; }
    static bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // The parser's name characters, ASCII only: it also takes letters beyond ASCII, which
    // our names never use.
    static bool isNameChar (char c)
    {
        return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-' || c == ':'
               || c == '.';
    }

    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    // Past the first s that begins at least from characters on, as the parser searches.
    bool skipPast (size_t from, const char* s)
    {
        const auto found = std::search (p + from, end, s, s + std::strlen (s));
        if (found == end)
            return false;
        p = found + std::strlen (s);
        return true;
    }

    void skipSpace()
    {
        while (p < end && isSpace (*p))
            ++p;
    }

    bool skipName()
    {
        const auto start = p;
        while (p < end && isNameChar (*p))
            ++p;
        return p != start;
    }

    // The usual forms only: "&name;", "&#digits;" (at most 12) and "&#xhex;" (at most 8).
    // The parser reads others to the next ';' wherever it lies, past quotes and tags, and
    // parses a name that starts with '<' as elements.
    bool skipEntity()
    {
        ++p;
        if (p < end && *p == '#')
        {
            ++p;
            const bool hex = p < end && (*p == 'x' || *p == 'X');
            if (hex)
                ++p;
            const auto digits = p;
            while (p < end && (hex ? isHexDigit (*p) : isDigit (*p)))
                ++p;
            const auto count = p - digits;
            if (hex ? count > 8 : (count < 1 || count > 12))
                return false;
        }
        else if (! skipName())
        {
            return false;
        }
        return p < end && *p++ == ';';
    }

    // From '<' to the end of the start tag; opened is false for an empty-element tag.
    bool readTag (bool& opened)
    {
        ++p;
        skipSpace();
        if (! skipName())
            return false;

        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }
            if (startsWith (">"))
            {
                ++p;
                opened = true;
                return true;
            }

            if (! skipName())
                return false;
            skipSpace();
            if (p == end || *p++ != '=')
                return false;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;

            const char quote = *p++;
            while (p < end && *p != quote)
            {
                if (*p != '&')
                    ++p;
                else if (! skipEntity())
                    return false;
            }
            if (p == end)
                return false;
            ++p;
        }
    }

    const char* p;
    const char* const end;
};
} // namespace

std::unique_ptr<juce::XmlElement> Korvidan::parseDocument (const char* utf8, size_t size)
{
    if (utf8 == nullptr)
        return {};

    const auto length = (int) std::min<size_t> (std::find (utf8, utf8 + size, '\0') - utf8, (size_t) std::numeric_limits<int>::max());
    if (length == 0 || ! juce::CharPointer_UTF8::isValidString (utf8, length))
        return {};

    if (! MarkupScan (utf8, (size_t) length).isSafe())
        return {};

    return juce::parseXML (juce::String::fromUTF8 (utf8, length));
}

std::unique_ptr<juce::XmlElement> Korvidan::readDocument (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
        text += 3, size -= 3;

    return parseDocument (text, size);
}

Korvidan::Version Korvidan::readVersion (const juce::XmlElement& root)
{
    const juce::XmlElement* last = nullptr;
    for (auto* child : root.getChildIterator())
        if (isTag (*child, "Version"))
            last = child;

    if (last == nullptr)
        return {};

    const auto number = [last] (const char* name) { return last->hasAttribute (name) ? last->getIntAttribute (name) : -1; };
    return { number ("Major"), number ("Minor"), number ("Revision") };
}

void Korvidan::upgradeState (juce::XmlElement& root, const juce::String& path)
{
    for (auto* manager : root.getChildIterator())
    {
        if (! isTag (*manager, "ParameterManager"))
            continue;

        for (auto* scope : manager->getChildIterator())
            for (int n = 1; n <= 16; ++n)
                if (scope->getTagName() == juce::String (trackScopeName (n)))
                {
                    scope->setTagName (juce::String (trackScopeName (n - 1)));
                    break;
                }
    }

    for (auto* child : root.getChildIterator())
    {
        if (isTag (*child, "Version"))
        {
            child->setAttribute ("Major", stateVersion[0]);
            child->setAttribute ("Minor", stateVersion[1]);
            child->setAttribute ("Revision", stateVersion[2]);
        }
    }

    if (path.isNotEmpty())
        writeDocument (root, fileAt (path));
}

juce::File Korvidan::presetTargetFile (const juce::String& path, int mode) const
{
    const auto chosen = fileAt (path);
    if (chosen == juce::File() || (mode != presetFile && mode != presetArchive))
        return {};

    // The current preset is saved where it is, whatever its name: another file of the name with
    // ".kvd" may be someone's other preset.
    if (mode == presetFile && presetPaths.hasCurrentPreset() && chosen == fileAt (presetPaths.getCurrentPreset()))
        return chosen;

    const auto file = chosen.withFileExtension (shortCode);
    if (mode == presetFile)
        return file;

    // The archive: a folder beside the chosen path, named like it, with the preset and copies
    // of the audio files.
    return chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension()).getChildFile (file.getFileName());
}

juce::StringArray Korvidan::filesReplacedBySave (const juce::String& path, int mode) const
{
    juce::StringArray names;
    const auto target = presetTargetFile (path, mode);
    if (target == juce::File())
        return names;

    std::unique_ptr<juce::XmlElement> previous;
    if (target.exists())
    {
        names.add (target.getFileName());
        previous = readDocument (target);
    }
    if (mode == presetArchive)
        names.addArray (sampleManager.findArchiveFilesToReplace (target.getParentDirectory(), previous.get()));
    return names;
}

bool Korvidan::getState (juce::XmlElement& root, const juce::String& path, int mode)
{
    auto* version = root.createNewChildElement ("Version");
    version->setAttribute ("Major", stateVersion[0]);
    version->setAttribute ("Minor", stateVersion[1]);
    version->setAttribute ("Revision", stateVersion[2]);

    if (mode == hostState)
    {
        sampleManager.saveState (root);
        parameterManager.writeXml (root);
        root.setAttribute ("pathtopreset", presetPaths.getCurrentPreset());
        return true;
    }

    if (mode != presetFile && mode != presetArchive)
        return true;

    const auto target = presetTargetFile (path, mode);

    if (mode == presetFile)
    {
        sampleManager.saveState (root);
        parameterManager.writeXml (root);
    }
    else
    {
        const auto folder = target.getParentDirectory();
        if (target != juce::File() && folder.createDirectory().failed())
            juce::Logger::writeToLog ("Korvidan: could not create the archive folder " + folder.getFullPathName());

        sampleManager.writeArchive (root, target == juce::File() ? juce::File() : folder);
        parameterManager.writeXml (root);
    }

    if (! writeDocument (root, target))
        return false;

    presetPaths.setCurrentPreset (target.getFullPathName());
    return true;
}

void Korvidan::setState (const juce::XmlElement& root, const juce::String& path, int mode)
{
    // Another plug-in's block, or anything else that happens to be XML: applying it would
    // reset every parameter to its default.
    if (! isTag (root, "Korvidan"))
        return;

    struct Applying
    {
        std::atomic<int>& count;
        explicit Applying (std::atomic<int>& c) : count (c) { count.fetch_add (1, std::memory_order_acq_rel); }
        ~Applying() { count.fetch_sub (1, std::memory_order_acq_rel); }
    } applying (applyingDocument);

    // What the host restores is what it knows: nothing of it is reported back as an edit.
    std::optional<SavedStateWatch::Restore> restoring;
    std::optional<ParameterScope::HostRestore> quietHost;
    if (mode == hostState)
    {
        restoring.emplace (savedStateWatch);
        quietHost.emplace();
    }

    juce::XmlElement document (root);

    if (readVersion (document) == Version { 1, 1, 0 })
        upgradeState (document, path);

    switch (mode)
    {
        case hostState:
            sampleManager.restoreState (document);
            parameterManager.readXml (document);
            presetPaths.setCurrentPreset (document.hasAttribute ("pathtopreset") ? document.getStringAttribute ("pathtopreset")
                                                                                 : path);
            break;

        case presetFile:
        {
            // The tracks are restored first; the missing-files dialog answers later, and the
            // choice is then applied to them and written back to the preset file.
            sampleManager.restoreState (document);
            parameterManager.readXml (document);
            presetPaths.setCurrentPreset (path);
            sampleManager.locateMissingInState (document, [file = fileAt (path)] (const juce::XmlElement& corrected) {
                writeDocument (corrected, file);
            });
            break;
        }

        case presetArchive:
        {
            const auto file = fileAt (path);
            sampleManager.readArchive (document, file == juce::File() ? juce::File() : file.getParentDirectory());
            parameterManager.readXml (document);
            presetPaths.setCurrentPreset (path);
            break;
        }

        default:
            break;
    }

    // The audio thread re-reads every track's position after a restore.
    slotTable.requestRestart();
}

void Korvidan::restoreDefaults()
{
    // "AB Switch" comes back before "Selected Track", whose echo would switch to B again.
    const StreamKeepingSelection keepStream (
        *this, CallbackParameters::toInt (scopes.global->getSpec (CallbackParameters::selectedTrack).defaultValue));
    parameterManager.restoreDefaults();
}

bool Korvidan::loadPresetFile()
{
    const auto file = fileAt (presetPaths.getDefaultPreset());
    const auto document = readDocument (file);
    if (document == nullptr || ! isTag (*document, "Korvidan"))
        return false;

    bool isArchive = false;
    for (auto* child : document->getChildIterator())
        isArchive = isArchive || isTag (*child, "IsArchive");

    setState (*document, file.getFullPathName(), isArchive ? presetArchive : presetFile);
    return true;
}

} // namespace korvix
