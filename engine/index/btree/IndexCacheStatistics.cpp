/*
 * Answers cache statistics queries for single indexes by asking OpenIndexStore for the index's
 * page store, which adds its block and byte figures or hands out its lookup counters. When there
 * is no store, the default-constructed result goes back unchanged, so callers get empty figures
 * rather than an error.
 */
#include "engine/index/btree/IndexCacheStatistics.h"

#include "engine/index/btree/DataFilePageStore.h"
#include "engine/index/btree/IndexTable.h"
#include "engine/structure/DataFileTables.h"

CacheFigures IndexPageCacheFigures(SInt32 index) {
  CacheFigures figures;
  if (const DataFilePageStore* store = OpenIndexStore(index)) store->AddPageCacheFigures(&figures);
  return figures;
}

CacheFigures IndexAddressTableCacheFigures(SInt32 index) {
  CacheFigures figures;
  const IndexDescriptor d(index);
  // Tested before the store is asked, because an index of this kind can still have an open store.
  if (!d.Exists() || d.Kind() == kIndexKindWithoutField) return figures;
  if (const DataFilePageStore* store = OpenIndexStore(index))
    store->AddAddressTableFigures(&figures);
  return figures;
}

SInt32 IndexAddressTableCount() { return IndexCount(); }

CacheFigures AllIndexPageCacheFigures() {
  CacheFigures all;
  for (SInt32 i = 1; i <= IndexCount(); ++i) {
    const CacheFigures f = IndexPageCacheFigures(i);
    all.blocks += f.blocks;
    all.bytes += f.bytes;
  }
  return all;
}

IndexCacheCounters GetIndexCacheCounters(SInt32 index) {
  IndexCacheCounters out;
  if (const DataFilePageStore* store = OpenIndexStore(index)) {
    const DataFilePageStore::Counters c = store->PageCounters();
    out.pageLookups = SInt32(c.pageLookups);
    out.pageHits = SInt32(c.pageHits);
    out.pagesRead = SInt32(c.pagesRead);
  }
  return out;
}
