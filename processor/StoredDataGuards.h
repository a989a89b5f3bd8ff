#pragma once

#include <juce_core/juce_core.h>

namespace pg
{

// Checks on stored data that must run before the framework's parsers and
// decoders see it: they recurse without a depth limit, expand document type
// definitions, and size a memory block from an untrusted count.

constexpr int maxStoredNesting = 16;
constexpr size_t maxCabinetBytes = 8u * 1024u * 1024u;

// True when the text is XML the framework may parse: no document type
// declaration and elements nested at most maxDepth deep.
bool isXmlSafeToParse (const char* text, size_t length, int maxDepth = maxStoredNesting);

// True when the text is one JSON object, nested at most maxDepth deep, with
// nothing but white space after it.
bool isJsonObjectSafeToParse (const juce::String& text, int maxDepth = maxStoredNesting);

// The JSON object in the text, parsed after the check above; a void var when it
// is refused or does not parse. Escaped UTF-16 surrogate pairs (which the
// framework's writer produces for characters outside the Basic Multilingual
// Plane, and its reader would keep as two separate halves) are joined into
// their character first; a lone half becomes U+FFFD.
juce::var parseStoredJson (const juce::String& text, int maxDepth = maxStoredNesting);

// The framework's XML block ("VC2!", length, text) parsed after the checks
// above; null when it is missing, malformed or refused.
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

// Decodes the framework's memory-block text form (byte count, ".", then 6-bit
// characters) when the count is 0 .. 8 MiB and the text is exactly what the
// framework writes for that count. False for anything else, including non-text.
bool decodeCabinetText (const juce::var& value, juce::MemoryBlock& out);

} // namespace pg
