/*
 * Keeps one loader in a function-local static pointer, made on demand; deleting it runs the
 * destructor, which removes the font whose path Load stored, and a later GetInstance starts afresh
 * with no path.
 */
#include "CFontLoader.h"

#include "FontResources.h"

#include <memory>

namespace {

std::unique_ptr<CFontLoader>& Instance()
{
    static std::unique_ptr<CFontLoader> instance;
    return instance;
}

}  // namespace

CFontLoader* CFontLoader::GetInstance()
{
    // The constructor is private, so std::make_unique could not call it.
    if (!Instance())
        Instance().reset(new CFontLoader);
    return Instance().get();
}

void CFontLoader::DeleteInstance() { Instance().reset(); }

CFontLoader::~CFontLoader()
{
    if (!m_path.IsEmpty()) {
        RemoveFontResourceA(m_path.c_str());
        BroadcastFontChange();
    }
}

bool CFontLoader::Load(const char* path)
{
    const int faces = AddFontResourceA(path);
    if (faces != 0)
        m_path = path;
    return faces > 0;
}

void CFontLoader::Unload()
{
    if (m_path.IsEmpty())
        return;
    RemoveFontResourceA(m_path.c_str());
    BroadcastFontChange();
}
