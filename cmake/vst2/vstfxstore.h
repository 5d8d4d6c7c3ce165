#pragma once

// Header of a plug-in state bank in the VST2 "chunk" form. The VST3 wrapper writes the first
// 160 bytes of this record in front of the plug-in's own state block and reads the chunk back
// from content.data, so that is all the record needs to describe. Laid out from the fields the
// wrapper uses; all fields are big-endian on disk. This file is included inside a namespace,
// so it uses built-in types only.

struct fxBank
{
    int chunkMagic;     // 'CcnK'
    int byteSize;       // bytes that follow this field
    int fxMagic;        // 'FBCh' for a chunk bank
    int version;
    int fxID;           // the plug-in's four-character code
    int fxVersion;
    int numPrograms;
    int currentProgram;
    char future[124];

    union
    {
        struct
        {
            int size;
            char chunk[8];
        } data;
    } content;
};

static_assert (sizeof (int) == 4, "the bank header uses 32-bit fields");
