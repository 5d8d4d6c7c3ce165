// The idle plug-in the whole-process benchmark (bench/whole_process.sh) measures against: a VST2
// that copies its stereo input to its output and does nothing else (no threads, no editor), so
// that what the host itself costs (pacing, file reading, the hosting layer) drops out of the
// comparison.
#include "pluginterfaces/vst2.x/aeffectx.h"

#include <cstring>

namespace
{
VstIntPtr dispatch (AEffect* effect, int opcode, int, VstIntPtr value, void* ptr, float)
{
    switch (opcode)
    {
        case effClose:
            delete effect;
            return 0;
        case effGetEffectName:
        case effGetProductString:
            std::strcpy (static_cast<char*> (ptr), "Pass-through");
            return 1;
        case effGetVendorString:
            std::strcpy (static_cast<char*> (ptr), "Korvidan bench");
            return 1;
        case effGetPlugCategory:
            return kPlugCategEffect;
        case effGetVstVersion:
            return 2400;
        case effSetSpeakerArrangement:
        {
            // Stereo in, stereo out only.
            const auto* in = reinterpret_cast<const VstSpeakerArrangement*> (value);
            const auto* out = static_cast<const VstSpeakerArrangement*> (ptr);
            return in != nullptr && out != nullptr && in->numChannels == 2 && out->numChannels == 2 ? 1 : 0;
        }
        default:
            return 0;
    }
}

void process (AEffect*, float** inputs, float** outputs, int frames)
{
    for (int channel = 0; channel < 2; ++channel)
        if (inputs[channel] != outputs[channel])
            std::memmove (outputs[channel], inputs[channel], sizeof (float) * (size_t) frames);
}

void setParameter (AEffect*, int, float) {}
float getParameter (AEffect*, int) { return 0.0f; }
} // namespace

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback)
{
    auto* effect = new AEffect {};
    effect->magic = kEffectMagic;
    effect->dispatcher = dispatch;
    effect->process = process;
    effect->processReplacing = process;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    effect->numInputs = 2;
    effect->numOutputs = 2;
    effect->flags = effFlagsCanReplacing;
    effect->uniqueID = 0x4b707468; // "Kpth"
    effect->version = 1;
    return effect;
}
