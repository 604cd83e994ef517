#pragma once
// The bytes an archive stores into a memory file.
#include <functional>
#include <vector>

#include "CArchive.h"
#include "CFile.h"

inline std::vector<BYTE> Stored(const std::function<void(CArchive&)>& write)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    return file.Detach();
}
