#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstddef>
#include <memory>

// A state block is what getStateInformation writes, an A/B slot holds and a preset
// file contains: "VC2!", a 32-bit little-endian count, that many bytes of XML text
// and a zero byte. Blocks come from hosts and from a folder every user may edit, so
// they are checked before any parser sees the text. A block is damaged when:
// - it is larger than maximumStateBlockSize;
// - it is not a block (too short, wrong magic, a count of zero) or its count is
//   larger than the bytes that follow it;
// - its markup is incomplete (the root or any element left open, a tag cut short)
//   or nests deeper than maximumStateNesting elements;
// - its text is not valid UTF-8;
// - it uses what the writer never writes and the scan cannot follow: a document
//   type, a reference other than the five named ones and character numbers, or
//   text after a processing instruction inside the root;
// - the parser reports an error.
// The framework's XML parser recurses once per element level, so a deeply nested
// block would overflow the stack; the depth is therefore measured by a flat scan.

constexpr size_t maximumStateBlockSize = 1024 * 1024;
constexpr int maximumStateNesting = 32;

// The block's XML, or null when the block is damaged.
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, size_t sizeInBytes);
std::unique_ptr<juce::XmlElement> parseStateBlock (const juce::MemoryBlock& block);

// The bytes of a file holding a state block. False, with data empty, when the file cannot
// be read or is larger than a block may be: its size is checked before anything is read,
// so a file of gigabytes costs no memory, and one that grows past the limit while it is
// read is refused too.
bool loadStateBlockFile (const juce::File& file, juce::MemoryBlock& data);

// The XML of a file holding a state block, or null when it cannot be read or is
// damaged. A file larger than a block may be is never read.
std::unique_ptr<juce::XmlElement> readStateBlockFile (const juce::File& file);
