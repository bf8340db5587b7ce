import { Component } from 'react';
import { withTranslation } from 'react-i18next';

// Keeps a fault inside one screen from blanking the whole window. Takes `t` from its
// parent, which suits a parent that holds many boundaries (one per card of a long list).
export class FaultBoundary extends Component {
  constructor(props) {
    super(props);
    this.state = { error: null };
  }

  static getDerivedStateFromError(error) {
    return { error };
  }

  componentDidCatch(error, info) {
    console.error('界面渲染失败:', error, info?.componentStack);
  }

  render() {
    const { error } = this.state;
    const { t, children } = this.props;
    if (!error) return children;
    return (
      <div role="alert" className="flex h-full flex-col items-center justify-center gap-4 p-8 text-center">
        <p className="text-lg font-semibold text-red-600">
          {t('common.error')}: {String(error?.message ?? error)}
        </p>
        <button
          type="button"
          onClick={() => this.setState({ error: null })}
          className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white hover:bg-blue-700"
        >
          {t('common.continue')}
        </button>
      </div>
    );
  }
}

// The boundary with its own texts.
export const ErrorBoundary = withTranslation()(FaultBoundary);
