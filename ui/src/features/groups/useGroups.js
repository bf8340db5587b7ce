import { useCallback, useEffect, useMemo, useState } from 'react';

// A change through the command layer, then a reload of the list. A failure is logged and
// rethrown unchanged, and the list is then not reloaded.
function changeThenReload(logPrefix, change, reload) {
  return async (...args) => {
    let result;
    try {
      result = await change(...args);
    } catch (e) {
      console.error(logPrefix, e);
      throw e;
    }
    await reload();
    return result;
  };
}

// The group list as the host keeps it, sorted by `order`. Every component that calls the
// hook holds its own copy, loaded once when it is first shown and again after each change.
export function useGroups() {
  const [groups, setGroups] = useState([]);
  const [loading, setLoading] = useState(false);

  const loadGroups = useCallback(async () => {
    setLoading(true);
    try {
      const list = await window.api.getGroups();
      setGroups(Array.isArray(list) ? list : []);
    } catch (e) {
      console.error('加载分组失败:', e);
    }
    setLoading(false);
  }, []);

  useEffect(() => {
    loadGroups();
  }, [loadGroups]);

  const changes = useMemo(
    () => ({
      addGroup: changeThenReload(
        '添加分组失败:',
        (name, color, icon, iconColor) => window.api.addGroup(name, color, icon, iconColor),
        loadGroups,
      ),
      updateGroup: changeThenReload(
        '更新分组失败:',
        (id, name, color, icon, iconColor) => window.api.updateGroup(id, name, color, icon, iconColor),
        loadGroups,
      ),
      deleteGroup: changeThenReload(
        '删除分组失败:',
        async (id) => {
          await window.api.deleteGroup(id);
        },
        loadGroups,
      ),
      reorderGroups: changeThenReload(
        '重排分组失败:',
        async (groupIds) => {
          await window.api.reorderGroups(groupIds);
        },
        loadGroups,
      ),
    }),
    [loadGroups],
  );

  return { groups, loading, loadGroups, ...changes };
}
