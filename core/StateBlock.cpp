#include "core/StateBlock.h"

#include <cstring>

namespace
{
constexpr size_t headerSize = 8;   // the magic and the count

// The scan reads the text exactly as the parser will: the same string, character by
// character. Where it cannot be sure it follows the parser, it calls the text unsound.
using Text = juce::String::CharPointerType;

bool isSpace (juce::juce_wchar c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isNameCharacter (juce::juce_wchar c) noexcept
{
    if (c < 128)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';

    return juce::CharacterFunctions::isLetterOrDigit (c);
}

// Compares character by character and stops at the first difference, so it never
// reads past the end of the text.
bool startsWith (Text p, const char* ascii, bool ignoreCase = false) noexcept
{
    for (; *ascii != 0; ++ascii, ++p)
    {
        const auto c = *p;
        const auto wanted = (juce::juce_wchar) (unsigned char) *ascii;
        if (c != wanted && ! (ignoreCase && juce::CharacterFunctions::toLowerCase (c) == wanted))
            return false;
    }
    return true;
}

void skipSpace (Text& p) noexcept
{
    while (isSpace (*p))
        ++p;
}

// Moves past the first occurrence of the marker; false when the text ends first.
bool skipPast (Text& p, const char* marker) noexcept
{
    for (; ! p.isEmpty(); ++p)
    {
        if (startsWith (p, marker))
        {
            p += (int) std::strlen (marker);
            return true;
        }
    }
    return false;
}

// Whitespace, comments and processing instructions (the XML declaration among them),
// which the parser passes over between elements.
bool skipSpaceAndComments (Text& p) noexcept
{
    for (;;)
    {
        skipSpace (p);

        if (startsWith (p, "<!--"))
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "<?"))
        {
            p += 2;
            if (! skipPast (p, "?>"))
                return false;
        }
        else
        {
            return true;
        }
    }
}

// A reference, p at its '&'. The parser reads any other reference up to the next ';',
// wherever that is, and may even parse what it read as markup, so only the forms
// the writer produces are followed.
bool skipReference (Text& p) noexcept
{
    ++p;

    for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
    {
        if (startsWith (p, name, true))
        {
            p += (int) std::strlen (name);
            return true;
        }
    }

    if (*p != '#')
        return false;
    ++p;

    const bool hex = *p == 'x' || *p == 'X';
    if (hex)
        ++p;

    int digits = 0;
    for (;; ++p, ++digits)
    {
        const auto c = *p;
        if (! (hex ? juce::CharacterFunctions::getHexDigitValue (c) >= 0 : (c >= '0' && c <= '9')))
            break;
    }

    if (digits == 0 || digits > (hex ? 8 : 12) || *p != ';')
        return false;

    ++p;
    return true;
}

bool skipQuoted (Text& p) noexcept
{
    const auto quote = *p;
    ++p;

    for (;;)
    {
        const auto c = *p;

        if (c == 0)
            return false;

        if (c == quote)
        {
            ++p;
            return true;
        }

        if (c == '&')
        {
            if (! skipReference (p))
                return false;
        }
        else
        {
            ++p;
        }
    }
}

enum class StartTag { opens, empty, unsound };

// A start tag, p at its '<'.
StartTag readStartTag (Text& p) noexcept
{
    ++p;
    skipSpace (p);   // the parser allows a gap before the name

    if (! isNameCharacter (*p))
        return StartTag::unsound;

    while (isNameCharacter (*p))
        ++p;

    for (;;)
    {
        skipSpace (p);
        const auto c = *p;

        if (c == '>')
        {
            ++p;
            return StartTag::opens;
        }

        if (c == '/')
        {
            ++p;
            if (*p != '>')
                return StartTag::unsound;
            ++p;
            return StartTag::empty;
        }

        // An attribute: a name, '=' and a quoted value. The parser takes a tag that
        // ends early (the text cut short) as a complete element.
        if (! isNameCharacter (c))
            return StartTag::unsound;

        while (isNameCharacter (*p))
            ++p;

        skipSpace (p);
        if (*p != '=')
            return StartTag::unsound;
        ++p;

        skipSpace (p);
        if ((*p != '"' && *p != '\'') || ! skipQuoted (p))
            return StartTag::unsound;
    }
}

// Text, references, comments, character data and processing instructions up to the
// next tag, where p then stands.
bool skipContent (Text& p) noexcept
{
    for (;;)
    {
        const auto c = *p;

        if (c == 0)
            return false;

        if (c == '&')
        {
            if (! skipReference (p))
                return false;
            continue;
        }

        if (c != '<')
        {
            ++p;
            continue;
        }

        if (startsWith (p, "<!--"))
        {
            p += 4;
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "<![CDATA["))
        {
            p += 9;
            if (! skipPast (p, "]]>"))
                return false;
        }
        else if (startsWith (p, "<?"))
        {
            // The parser goes round forever when text follows an instruction (after
            // any space and comments) inside an element.
            if (! skipSpaceAndComments (p) || *p != '<')
                return false;
        }
        else
        {
            return ! startsWith (p, "<!");
        }
    }
}

// One flat pass over the text: true when it holds a root element whose markup is
// complete and nests no deeper than the limit. What follows the root is never parsed.
bool hasSoundMarkup (Text p) noexcept
{
    if (! skipSpaceAndComments (p) || *p != '<')
        return false;

    // A document type may define entities that expand into markup.
    if (startsWith (p, "<!"))
        return false;

    int depth = 0;

    for (;;)
    {
        // p is at a start tag one level below `depth`.
        if (depth >= maximumStateNesting)
            return false;

        const auto tag = readStartTag (p);
        if (tag == StartTag::unsound)
            return false;

        if (tag == StartTag::opens)
            ++depth;
        else if (depth == 0)
            return true;

        for (;;)
        {
            if (! skipContent (p))
                return false;

            if (! startsWith (p, "</"))
                break;   // a child's start tag

            // The parser takes any end tag as the current element's.
            if (! skipPast (p, ">"))
                return false;

            if (--depth == 0)
                return true;
        }
    }
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, size_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize || sizeInBytes > maximumStateBlockSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return {};

    const auto count = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (count == 0 || count > sizeInBytes - headerSize)
        return {};

    // The parser, and the scan, step over a character by its lead byte alone, which
    // takes them past the end of text that is not valid UTF-8.
    if (! juce::CharPointer_UTF8::isValidString (bytes + headerSize, (int) count))
        return {};

    // The same text the parser will be given.
    const auto text = juce::String::fromUTF8 (bytes + headerSize, (int) count);
    if (! hasSoundMarkup (text.getCharPointer()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, (int) sizeInBytes);
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const juce::MemoryBlock& block)
{
    return parseStateBlock (block.getData(), block.getSize());
}

bool loadStateBlockFile (const juce::File& file, juce::MemoryBlock& data)
{
    data.reset();

    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);
    const auto size = in.openedOk() ? in.getTotalLength() : (juce::int64) -1;
    if (size < 0 || size > (juce::int64) maximumStateBlockSize)
        return false;

    // At most one byte beyond the limit, which shows a file that grew since its size was taken.
    in.readIntoMemoryBlock (data, (juce::int64) maximumStateBlockSize + 1);
    if (data.getSize() > maximumStateBlockSize || in.getStatus().failed())
    {
        data.reset();
        return false;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> readStateBlockFile (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! loadStateBlockFile (file, data))
        return {};

    return parseStateBlock (data);
}
