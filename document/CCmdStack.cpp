/*
 * Keeps done and undone operations in one deque, split by the cursor. Each path that removes
 * operations also keeps the byte total in step. Sizes are read again on removal, so an operation's
 * files must not change size while it is stacked.
 */
#include "CCmdStack.h"

#include "CCmdOperation.h"

CCmdStack::CCmdStack() = default;

CCmdStack::~CCmdStack()
{
    Clear();
}

int CCmdStack::Push(std::unique_ptr<CCmdOperation> operation)
{
    DropRedo();
    // Read before the move, which leaves the pointer empty.
    m_nBytes += operation->GetSize();
    m_operations.push_back(std::move(operation));
    ++m_nCursor;
    while (m_nBytes > m_nByteLimit && m_operations.size() > 1) {
        m_nBytes -= m_operations.front()->GetSize();
        m_operations.pop_front();
        // Indexes shift down with the front gone: cursor 3 of 3 becomes 2 of 2.
        --m_nCursor;
        m_bDroppedOldest = true;
    }
    return m_nCursor;
}

CCmdOperation* CCmdStack::PopUndo()
{
    if (m_nCursor == 0)
        return nullptr;
    return m_operations[size_t(--m_nCursor)].get();
}

CCmdOperation* CCmdStack::PopRedo()
{
    if (m_nCursor >= int(m_operations.size()))
        return nullptr;
    return m_operations[size_t(m_nCursor++)].get();
}

void CCmdStack::Clear()
{
    // From the head on, as the files were made.
    while (!m_operations.empty())
        m_operations.pop_front();
    m_nCursor = 0;
    m_nBytes = 0;
    m_bDroppedOldest = false;
}

void CCmdStack::DropRedo()
{
    while (int(m_operations.size()) > m_nCursor) {
        m_nBytes -= m_operations.back()->GetSize();
        m_operations.pop_back();
    }
}
