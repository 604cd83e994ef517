#pragma once
// A document's window. Painting prepares the context (OnPrepareDC) and draws (OnDraw) into the
// client image; commands the view does not take go on to its document. Printing runs the print
// cycle over the view's print operations (README: "Printing").
#include "CWnd.h"

class CDocument;
class CObject;
class CFrameWnd;
class QPrinter;

struct CPrintInfo;

class CView : public CWnd {
public:
    CDocument* GetDocument() const { return m_pDocument; }
    virtual void OnDraw(CDC* dc) = 0;
    // Before each paint and each printed page. While printing with an unknown page count it ends
    // the job after page 1 (clears m_bContinuePrinting); views that override it call it.
    virtual void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr);
    virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
    virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) { Invalidate(TRUE); }
    virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // WM_INITIALUPDATE (sent to a frame's views and their nested views) runs OnInitialUpdate.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The print cycle, for a view's print commands: OnPreparePrinting (which shows the print
    // dialog through DoPreparePrinting), OnBeginPrinting, per page OnPrepareDC and OnPrint,
    // OnEndPrinting; a failed job is reported by a message box afterwards.
    void OnFilePrint();
    // Whether the last job OnFilePrint ran wrote its pages: false when it was cancelled, or the
    // printer or its file failed.
    bool LastJobPrinted() const { return m_bLastJobPrinted; }
    // The print preview: its pages come from the same cycle (OnPreparePrinting once, the rest each
    // time the preview lays its pages out); its Print button closes it and runs OnFilePrint.
    void OnFilePrintPreview();

protected:
    // Sets the page count (SetMaxPage) and answers DoPreparePrinting's answer: FALSE ends the job.
    virtual BOOL OnPreparePrinting(CPrintInfo* info) { return DoPreparePrinting(info); }
    // The printer context exists: fonts and layout for the printer.
    virtual void OnBeginPrinting(CDC* dc, CPrintInfo* info) {}
    // One page, m_nCurPage, into m_rectDraw; draws the view (OnDraw) unless overridden.
    virtual void OnPrint(CDC* dc, CPrintInfo* info) { OnDraw(dc); }
    // Comes after every OnPreparePrinting, however the job ended (cancelled in the dialog, the
    // printer or the file failing), to put the screen state back.
    virtual void OnEndPrinting(CDC* dc, CPrintInfo* info) {}
    // Offers the print dialog with the page range (none when m_bDirect or m_bPreview): FALSE
    // when the user cancels.
    BOOL DoPreparePrinting(CPrintInfo* info);

    void OnPaint() override;
    void OnDestroy() override;
    // A click in the view makes it its frame's active view (and the frame the active child).
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) override;
    // Views are made with new by their frame and delete themselves with their window.
    void PostNcDestroy() override { delete this; }

private:
    friend class CDocument;
    // Prints the pages of one job into the printer (the program's or the preview's); false when
    // the job could not be written.
    bool PrintPages(CPrintInfo& info, QPrinter& printer);
    void EndUnprinted(CPrintInfo& info);

    CDocument* m_pDocument = nullptr;
    bool m_bLastJobPrinted = false;
};
