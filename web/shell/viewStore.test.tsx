import { act, useLayoutEffect } from 'react';
import { describe, expect, it } from 'vitest';
import { renderInDocument } from './testing/renderInDocument';
import { createViewStore, useViewStore, type ViewChange, type ViewStore } from './viewStore';

interface Shown {
  count: number;
  label: string;
  open: boolean;
}

const start = (): Shown => ({ count: 0, label: 'a', open: false });

describe('the view store', () => {
  const cases: { name: string; changes: ViewChange<Shown>[]; want: Shown; told: number }[] = [
    { name: 'two changes of different fields keep both', changes: [{ label: 'b' }, { open: true }], want: { count: 0, label: 'b', open: true }, told: 2 },
    {
      name: 'a change of the latest snapshot counts from the one before it',
      changes: [(v) => ({ count: v.count + 1 }), (v) => ({ count: v.count + 1 }), (v) => ({ count: v.count + 1 })],
      want: { count: 3, label: 'a', open: false },
      told: 3,
    },
    { name: 'a field set back keeps the later value', changes: [{ label: 'b' }, { label: 'a' }], want: start(), told: 2 },
    { name: 'a change that sets nothing new tells no one', changes: [{ label: 'a' }, (v) => ({ open: v.open })], want: start(), told: 0 },
  ];
  for (const c of cases) {
    it(c.name, () => {
      const store = createViewStore(start());
      let told = 0;
      store.subscribe(() => (told += 1));
      for (const change of c.changes) store.change(change);
      expect(store.current()).toEqual(c.want);
      expect(told).toBe(c.told);
    });
  }

  it('keeps one snapshot until a change, and never alters a snapshot it handed out', () => {
    const store = createViewStore(start());
    const first = store.current();
    expect(store.current()).toBe(first);
    store.change({ label: 'b' });
    const second = store.current();
    expect(second).not.toBe(first);
    expect(first).toEqual(start());
    expect(store.current()).toBe(second);
    store.change({ label: 'b' });
    expect(store.current()).toBe(second);
  });

  it('tells a listener nothing once it has unsubscribed', () => {
    const store = createViewStore(start());
    let told = 0;
    const stop = store.subscribe(() => (told += 1));
    store.change({ count: 1 });
    stop();
    store.change({ count: 2 });
    expect(told).toBe(1);
  });
});

describe('a component drawn from the view store', () => {
  function Shows({ store, changeFirst }: { store: ViewStore<Shown>; changeFirst?: ViewChange<Shown> }) {
    const shown = useViewStore(store);
    // A change made before the component has subscribed must still be drawn.
    useLayoutEffect(() => {
      if (changeFirst) store.change(changeFirst);
    }, [store, changeFirst]);
    return <p>{`${shown.count} ${shown.label} ${shown.open ? 'open' : 'shut'}`}</p>;
  }

  it('draws each change, also several made in one step and one made before it subscribed', async () => {
    const store = createViewStore(start());
    const m = await renderInDocument(<Shows store={store} changeFirst={{ label: 'early' }} />);
    const text = () => m.container.textContent;
    expect(text()).toBe('0 early shut');
    await act(async () => store.change((v) => ({ count: v.count + 1 })));
    expect(text()).toBe('1 early shut');
    await act(async () => {
      store.change({ open: true });
      store.change((v) => ({ count: v.count + 1 }));
      store.change({ label: 'late' });
    });
    expect(text()).toBe('2 late open');
    await m.unmount();
  });
});
